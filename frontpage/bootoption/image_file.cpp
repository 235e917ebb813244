// Reading an image's file, and its headers.
#include "frontpage/bootoption/image_file.h"

#include "platform/base/file.h"
#include "platform/base/firmware_volume.h"
#include "platform/base/protocol.h"
#include "platform/uefi/image.h"

namespace {

struct NT_HEADERS {
  uint32_t Signature;
  IMAGE_FILE_HEADER File;
  IMAGE_OPTIONAL_HEADER64 Optional;  // its magic and its subsystem stand where a 32-bit image has them too
  IMAGE_DATA_DIRECTORY Directories[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};
static_assert(sizeof(NT_HEADERS) == 264);

Result<NT_HEADERS> ReadHeaders(ByteView Image) {
  auto Dos = TRY(ReadAt<IMAGE_DOS_HEADER>(Image));
  auto Headers = TRY(ReadAt<NT_HEADERS>(Image, Dos.NtHeaderOffset));
  if (Dos.Magic != IMAGE_DOS_SIGNATURE || Headers.Signature != IMAGE_NT_SIGNATURE) return EFI_UNSUPPORTED;
  return Headers;
}

Result<Bytes> ReadFromFirmwareVolume(DevicePathView Path) {
  auto [Handle, Rest] = TRY(LocateDevice(EFI_FIRMWARE_VOLUME2_PROTOCOL::Guid, Path));
  auto Node = (*Rest.begin()).As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>();
  if (!Node) return EFI_NOT_FOUND;
  const EFI_GUID Name = Node->FvFileName;
  auto Section = ReadFirmwareSection(Handle, Name, EFI_SECTION_PE32);
  if (Section || Section.error() == EFI_OUT_OF_RESOURCES) return Section;

  auto* Volume = TRY(HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(Handle));
  void* Content = nullptr;
  size_t Size = 0;
  uint8_t Type = 0;
  uint32_t Attributes = 0, Authentication = 0;
  TRY(Volume->ReadFile(Volume, &Name, &Content, &Size, &Type, &Attributes, &Authentication));
  return Bytes::Adopt(static_cast<uint8_t*>(Content), Size);
}

Result<Bytes> ReadFromFileSystem(DevicePathView Path) {
  File Image = TRY(File::OpenPath(Path, EFI_FILE_MODE_READ));
  if (TRY(Image.Info()).IsDirectory()) return EFI_NOT_FOUND;
  return Image.ReadAll();
}

Result<Bytes> ReadFromLoader(DevicePathView Path) {
  auto [Handle, Rest] = TRY(LocateDevice(EFI_LOAD_FILE_PROTOCOL::Guid, Path));
  auto* Loader = TRY(HandleProtocol<EFI_LOAD_FILE_PROTOCOL>(Handle));
  return FetchSized(
      [&](size_t* Size, void* Buffer) { return Loader->LoadFile(Loader, Rest.Raw(), true, Size, Buffer); });
}

}  // namespace

Result<Bytes> ReadImageFile(DevicePathView Path) {
  for (auto Read : {ReadFromFirmwareVolume, ReadFromFileSystem, ReadFromLoader})
    if (auto Content = Read(Path); Content || Content.error() == EFI_OUT_OF_RESOURCES) return Content;
  return EFI_NOT_FOUND;
}

bool IsBootableImage(ByteView File) {
  auto Headers = ReadHeaders(File);
  if (!Headers) return false;
  uint16_t Magic = Headers->Optional.Magic, Machine = Headers->File.Machine;
  return (Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC || Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) &&
         (Machine == IMAGE_FILE_MACHINE_ARM64 || Machine == IMAGE_FILE_MACHINE_EBC) &&
         Headers->Optional.Subsystem == IMAGE_SUBSYSTEM_EFI_APPLICATION;
}

Result<AsciiView> ReadDebugPath(ByteView Image) {
  auto Headers = TRY(ReadHeaders(Image));
  if (Headers.Optional.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
      Headers.Optional.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_DEBUG)
    return EFI_NOT_FOUND;
  auto [Address, Size] = Headers.Directories[IMAGE_DIRECTORY_ENTRY_DEBUG];
  ByteReader Directory{TRY(SliceAt(Image, Address, Size))};
  while (auto Entry = Directory.Read<IMAGE_DEBUG_DIRECTORY>()) {
    if (Entry->Type != IMAGE_DEBUG_TYPE_CODEVIEW) continue;
    ByteReader CodeView{TRY(SliceAt(Image, Entry->AddressOfRawData, Entry->SizeOfData))};
    if (TRY(CodeView.Read<CODEVIEW_RSDS_HEADER>()).Signature == CODEVIEW_SIGNATURE_RSDS)
      return CodeView.ReadAsciiText();
  }
  return EFI_NOT_FOUND;
}
