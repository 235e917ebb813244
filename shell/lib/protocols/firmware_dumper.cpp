// Describes the firmware images that a device holds.
#include "platform/base/protocol.h"
#include "platform/uefi/firmware_management.h"
#include "shell/lib/protocols/dumpers.h"
#include "shell/protocol_messages.h"

namespace {

namespace Text = ProtocolText;

// Of versions 1, 2 and 3.
constexpr size_t DescriptorSizes[] = {88, 96, sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR)};

// From bit 0 up.
constexpr StringView AttributeNames[] = {
    u" IMAGE_ATTRIBUTE_IMAGE_UPDATABLE",
    u" IMAGE_ATTRIBUTE_RESET_REQUIRED",
    u" IMAGE_ATTRIBUTE_AUTHENTICATION_REQUIRED",
    u" IMAGE_ATTRIBUTE_IN_USE",
    u" IMAGE_ATTRIBUTE_UEFI_IMAGE",
};

struct IMAGE_INFORMATION {
  Bytes Descriptors;
  uint32_t Version;
  uint8_t Count;
  size_t DescriptorSize;
  uint32_t PackageVersion;
  String PackageName;
};

Result<IMAGE_INFORMATION> ReadImageInformation(EFI_FIRMWARE_MANAGEMENT_PROTOCOL& Device) {
  IMAGE_INFORMATION Info{};
  Info.Descriptors = TRY(FetchSized([&](size_t* Size, uint8_t* Buffer) {
    char16_t* Name = nullptr;
    EFI_STATUS Status =
        Device.GetImageInfo(&Device, Size, reinterpret_cast<EFI_FIRMWARE_IMAGE_DESCRIPTOR*>(Buffer), &Info.Version,
                            &Info.Count, &Info.DescriptorSize, &Info.PackageVersion, &Name);
    if (!Failed(Status)) Info.PackageName = String::Adopt(Name);
    return Status;
  }));
  return Info;
}

Result<Vector<EFI_FIRMWARE_IMAGE_DESCRIPTOR>> SplitDescriptors(const IMAGE_INFORMATION& Info) {
  if (Info.Version == 0 || Info.Version > std::size(DescriptorSizes)) return EFI_UNSUPPORTED;
  auto Images = TRY(Vector<EFI_FIRMWARE_IMAGE_DESCRIPTOR>::OfSize(Info.Count));
  ByteReader Reader{Info.Descriptors};
  for (auto& Image : Images) CopyBytes(WritableBytesOf(Image), TRY(Reader.Take(DescriptorSizes[Info.Version - 1])));
  return Images;
}

Result<String> DescribeAttributes(const EFI_FIRMWARE_IMAGE_DESCRIPTOR& Image) {
  if (Image.AttributesSupported == 0) return String::From(u"None");
  Description Names;
  Names.Add(u"(");
  for (size_t Bit = 0; Bit < std::size(AttributeNames); ++Bit)
    if (Image.AttributesSetting >> Bit & 1) Names.Add(AttributeNames[Bit]);
  return Names.Add(u" )").Finish();
}

// The ids of a device none of whose images has an index mean nothing.
bool HasClashingIds(std::span<const EFI_FIRMWARE_IMAGE_DESCRIPTOR> Images) {
  bool Indexed = false, Clash = false;
  for (size_t Position = 0; Position < Images.size(); ++Position) {
    Indexed |= Images[Position].ImageIndex != 0;
    for (const auto& Earlier : Images.first(Position)) Clash |= Earlier.ImageId == Images[Position].ImageId;
  }
  return Indexed && Clash;
}

}  // namespace

Result<String> DumpFirmwareManagement(EFI_HANDLE Handle, bool Verbose) {
  if (!Verbose) return String::From(u"FirmwareManagement");
  auto Info = TRY(ReadImageInformation(*TRY(HandleProtocol<EFI_FIRMWARE_MANAGEMENT_PROTOCOL>(Handle))));
  auto Images = TRY(SplitDescriptors(Info));

  Description Record;
  Record.Add(Text::FirmwareInfoSize, Info.Descriptors.size()).Add(Text::FirmwareDescriptorVersion, Info.Version);
  Record.Add(Text::FirmwareDescriptorCount, Info.Count).Add(Text::FirmwareDescriptorSize, Info.DescriptorSize);
  Record.Add(Text::FirmwarePackageVersion, Info.PackageVersion).Add(Text::FirmwarePackageName, Info.PackageName);
  for (size_t Position = 0; const auto& Image : Images) {
    Record.Add(Text::FirmwareImage, Position++, Image.ImageIndex, Image.ImageTypeId, Image.ImageId,
               ViewOf(Image.ImageIdName), Image.Version, ViewOf(Image.VersionName), Image.Size,
               Image.AttributesSupported, TRY(DescribeAttributes(Image)), Image.Compatibilities);
    if (Info.Version >= 2) Record.Add(Text::FirmwareImageSince2, Image.LowestSupportedImageVersion);
    if (Info.Version >= 3)
      Record.Add(Text::FirmwareImageSince3, Image.LastAttemptVersion, Image.LastAttemptStatus, Image.HardwareInstance);
  }
  if (HasClashingIds(Images)) Record.Add(Text::FirmwareIdsNotUnique);
  return Record.Finish();
}
