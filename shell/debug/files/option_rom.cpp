// Checks the headers of a ROM image, and finds its driver (UEFI 2.10, 14.4).
#include "shell/debug/files/option_rom.h"

#include "platform/uefi/option_rom.h"

namespace {

constexpr uint16_t BootServiceDriver = 11;
constexpr uint16_t RuntimeDriver = 12;
constexpr uint16_t UefiCompression = 1;  // 0 is none, and higher types are unknown

ROM_IMAGE FindDriver(ByteView Image, const EFI_PCI_EXPANSION_ROM_HEADER& Header) {
  size_t End = Header.InitializationSize * PCI_ROM_UNIT;
  bool IsDriver = Header.EfiSubsystem == BootServiceDriver || Header.EfiSubsystem == RuntimeDriver;
  if (Header.EfiSignature != EFI_PCI_EXPANSION_ROM_HEADER_EFISIGNATURE || !IsDriver || End > Image.size() ||
      Header.EfiImageHeaderOffset >= End || Header.CompressionType > UefiCompression)
    return {};
  return {Image.first(End).subspan(Header.EfiImageHeaderOffset), Header.CompressionType == UefiCompression};
}

}  // namespace

Result<ROM_IMAGE> TakeRomImage(ByteView& Rom) {
  if (OrEmpty(ReadAt<uint16_t>(Rom)) != PCI_EXPANSION_ROM_HEADER_SIGNATURE) return EFI_VOLUME_CORRUPTED;
  auto Header = TRY(ReadAt<EFI_PCI_EXPANSION_ROM_HEADER>(Rom));
  if (Header.PcirOffset == 0 || Header.PcirOffset % alignof(PCI_DATA_STRUCTURE) != 0) return EFI_NOT_FOUND;
  auto Data = TRY(ReadAt<PCI_DATA_STRUCTURE>(Rom, Header.PcirOffset));
  if (Data.Signature != PCI_DATA_STRUCTURE_SIGNATURE || Data.ImageLength == 0) return EFI_NOT_FOUND;
  ByteView Image = TRY(SliceAt(Rom, 0, Data.ImageLength * PCI_ROM_UNIT));
  Rom = Data.Indicator & PCI_ROM_LAST_IMAGE ? ByteView{} : Rom.subspan(Image.size());
  return Data.CodeType == PCI_CODE_TYPE_EFI_IMAGE ? FindDriver(Image, Header) : ROM_IMAGE{};
}
