// Reads a loaded image's origin from its protocol, and its debug name from its headers (PE Format, "The .debug
// Section").
#include "shell/lib/devices/loaded_image.h"

#include "platform/base/device_path_text.h"
#include "platform/base/firmware_volume.h"
#include "platform/base/protocol.h"

namespace {

// The older CodeView record, whose name follows a header of 16 bytes.
constexpr uint32_t CodeViewSignatureNb10 = 0x3031424E;
constexpr size_t Nb10HeaderSize = 16;

// PE32 has 32 bits for four of the sizes that PE32+ gives 64.
constexpr size_t OptionalHeader32Size = sizeof(IMAGE_OPTIONAL_HEADER64) - 4 * sizeof(uint32_t);

Result<ByteView> FindDebugDirectory(ByteView Image) {
  auto Dos = TRY(ReadAt<IMAGE_DOS_HEADER>(Image));
  ByteReader Reader{Image};
  if (Dos.Magic == IMAGE_DOS_SIGNATURE) TRY(Reader.Skip(Dos.NtHeaderOffset));
  if (TRY(Reader.Read<uint32_t>()) != IMAGE_NT_SIGNATURE) return EFI_NOT_FOUND;
  TRY(Reader.Skip(sizeof(IMAGE_FILE_HEADER)));

  // Either optional header ends with the count of the directories.
  bool Narrow = TRY(Reader.Peek<uint16_t>()) == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  TRY(Reader.Skip((Narrow ? OptionalHeader32Size : sizeof(IMAGE_OPTIONAL_HEADER64)) - sizeof(uint32_t)));
  if (TRY(Reader.Read<uint32_t>()) <= IMAGE_DIRECTORY_ENTRY_DEBUG) return EFI_NOT_FOUND;
  TRY(Reader.Skip(IMAGE_DIRECTORY_ENTRY_DEBUG * sizeof(IMAGE_DATA_DIRECTORY)));
  auto Directory = TRY(Reader.Read<IMAGE_DATA_DIRECTORY>());
  return SliceAt(Image, Directory.VirtualAddress, Directory.Size);
}

}  // namespace

Result<String> ReadFirmwareFileName(const EFI_LOADED_IMAGE_PROTOCOL& Image,
                                    const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH& Node) {
  EFI_GUID FileName = Node.FvFileName;
  return TextFromBytes(TRY(ReadFirmwareSection(Image.DeviceHandle, FileName, EFI_SECTION_USER_INTERFACE)));
}

Result<String> GetLoadedImagePathText(EFI_HANDLE Image) {
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  return DevicePathToText(TRY(DevicePathView::From(Loaded->FilePath)), /*DisplayOnly=*/true, /*AllowShortcuts=*/true);
}

Result<DevicePath> BuildLoadedImageDevicePath(EFI_HANDLE Image) {
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  return DevicePath::Join(TRY(DevicePathOf(Loaded->DeviceHandle)), TRY(DevicePathView::From(Loaded->FilePath)));
}

Result<AsciiView> FindDebugFileName(ByteView Image) {
  for (ByteReader Entries{TRY(FindDebugDirectory(Image))}; !Entries.AtEnd();) {
    auto Entry = TRY(Entries.Read<IMAGE_DEBUG_DIRECTORY>());
    if (Entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW) continue;
    ByteReader Record{TRY(SliceAt(Image, Entry.AddressOfRawData, Entry.SizeOfData))};
    uint32_t Signature = TRY(Record.Peek<uint32_t>());
    if (Signature != CODEVIEW_SIGNATURE_RSDS && Signature != CodeViewSignatureNb10) continue;
    TRY(Record.Skip(Signature == CODEVIEW_SIGNATURE_RSDS ? sizeof(CODEVIEW_RSDS_HEADER) : Nb10HeaderSize));
    return Record.ReadAsciiText();
  }
  return EFI_NOT_FOUND;
}
