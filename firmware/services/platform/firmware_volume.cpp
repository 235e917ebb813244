#include "firmware/services/platform/firmware_volume.h"

#include "platform/uefi/image.h"

namespace {

constexpr EFI_GUID VolumeName = "19564882-2A1C-4C0C-A808-F6E3BB8C9CFE"_guid;

}  // namespace

FirmwareVolume::FirmwareVolume()
    : EFI_FIRMWARE_VOLUME2_PROTOCOL{.GetVolumeAttributes = Always<EFI_UNSUPPORTED>,
                                    .SetVolumeAttributes = Always<EFI_UNSUPPORTED>,
                                    .ReadFile = Always<EFI_UNSUPPORTED>,
                                    .ReadSection = Thunk<&FirmwareVolume::ReadSection>,
                                    .WriteFile = Always<EFI_WRITE_PROTECTED>,
                                    .GetNextFile = Always<EFI_UNSUPPORTED>,
                                    .GetInfo = Always<EFI_UNSUPPORTED>,
                                    .SetInfo = Always<EFI_UNSUPPORTED>} {}

Result<> FirmwareVolume::Install() {
  TRY(Path.AppendNode(MEDIA_FW_VOL_DEVICE_PATH{.FvName = VolumeName}));
  InstalledPath = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw()));
  Installed = TRY(InstalledProtocol::Install<EFI_FIRMWARE_VOLUME2_PROTOCOL>(InstalledPath.Handle(), this));
  return {};
}

Result<> FirmwareVolume::AddSection(const EFI_GUID& FileName, uint8_t Type, Bytes Content) {
  return Sections.Append({FileName, Type, std::move(Content)});
}

Result<ByteView> FirmwareVolume::FindSection(const EFI_GUID& FileName, uint8_t Type) const {
  auto* Found = Sections.FindIf([&](auto& Section) { return Section.FileName == FileName && Section.Type == Type; });
  if (!Found) return EFI_NOT_FOUND;
  return ByteView{Found->Content};
}

Result<> FirmwareVolume::ReadSection(const EFI_GUID* FileName, uint8_t Type, size_t Instance, void** Buffer,
                                     size_t* Size, uint32_t* Authentication) const {
  if (!FileName || !Buffer || !Size || !Authentication) return EFI_INVALID_PARAMETER;
  if (Instance != 0) return EFI_NOT_FOUND;
  ByteView Content = TRY(FindSection(*FileName, Type));
  if (!*Buffer) {
    *Buffer = TRY(AllocatePool(Content.size()));
    *Size = Content.size();
  }
  *Authentication = 0;
  return CopyToCaller(Content, Size, *Buffer);
}

Result<EFI_HANDLE> FirmwareVolume::LoadImage(const EFI_GUID& FileName) {
  ByteView Code = TRY(FindSection(FileName, EFI_SECTION_PE32));
  DevicePath FileNode;
  TRY(FileNode.AppendNode(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH{.FvFileName = FileName}));
  EFI_HANDLE Image = nullptr;
  TRY(BootServices->LoadImage(false, ThisImage, TRY(DevicePath::Join(Path, FileNode)).Raw(), Code.data(), Code.size(),
                              &Image));

  // A firmware without volumes of its own cannot tell the device from the file in such a path.
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(Image));
  if (Loaded->DeviceHandle != Handle() || !Loaded->FilePath) {
    Loaded->DeviceHandle = Handle();
    Loaded->FilePath = TRY(FileNode.Release());
  }
  return Image;
}
