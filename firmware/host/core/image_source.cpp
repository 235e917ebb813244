// Getting an image's file by its device path: from a firmware volume, a file system or a load-file protocol.
#include "firmware/host/core/core.h"
#include "platform/base/file.h"
#include "platform/base/protocol.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/image.h"

namespace Host {
namespace {

Result<Bytes> ReadFromFirmwareVolume(const LOCATED_DEVICE& Device, DevicePathView, bool) {
  auto Node = Device.Rest.Find<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>();
  if (!Node) return EFI_NOT_FOUND;
  const EFI_GUID Name = Node->FvFileName;
  auto* Volume = TRY(HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(Device.Handle));
  void* Section = nullptr;
  size_t Size = 0;
  uint32_t Authentication = 0;
  TRY(Volume->ReadSection(Volume, &Name, EFI_SECTION_PE32, 0, &Section, &Size, &Authentication));
  return Bytes::Adopt(static_cast<uint8_t*>(Section), Size);
}

Result<Bytes> ReadFromFileSystem(const LOCATED_DEVICE&, DevicePathView Path, bool) {
  File Image = TRY(File::OpenPath(Path, EFI_FILE_MODE_READ));
  if (TRY(Image.Info()).IsDirectory()) return EFI_NOT_FOUND;
  return Image.ReadAll();
}

template <class Protocol>
Result<Bytes> ReadFromLoader(const LOCATED_DEVICE& Device, DevicePathView, bool BootPolicy) {
  auto* Loader = TRY(HandleProtocol<Protocol>(Device.Handle));
  return FetchSized([&](size_t* Size, void* Buffer) {
    return Loader->LoadFile(Loader, Device.Rest.Raw(), BootPolicy, Size, Buffer);
  });
}

struct SOURCE_KIND {
  EFI_GUID Protocol;
  Result<Bytes> (*Read)(const LOCATED_DEVICE& Device, DevicePathView Path, bool BootPolicy);
  bool ServesBoots = true;
};

// In the order of UEFI 2.10, 7.4.1.
constexpr SOURCE_KIND SourceKinds[] = {
    {EFI_FIRMWARE_VOLUME2_PROTOCOL::Guid, ReadFromFirmwareVolume},
    {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, ReadFromFileSystem},
    {EFI_LOAD_FILE2_PROTOCOL::Guid, ReadFromLoader<EFI_LOAD_FILE2_PROTOCOL>, false},
    {EFI_LOAD_FILE_PROTOCOL::Guid, ReadFromLoader<EFI_LOAD_FILE_PROTOCOL>},
};

}  // namespace

Result<IMAGE_SOURCE> FetchImage(DevicePathView Path, bool BootPolicy) {
  EFI_STATUS Failure = EFI_NOT_FOUND;
  for (const SOURCE_KIND& Kind : SourceKinds) {
    auto Device = LocateDevice(Kind.Protocol, Path);
    if (!Device || (BootPolicy && !Kind.ServesBoots)) continue;
    auto Content = Kind.Read(*Device, Path, BootPolicy);
    if (Content) return IMAGE_SOURCE{std::move(*Content), *Device};
    if (Failure == EFI_NOT_FOUND) Failure = Content.error();
  }
  return Failure;
}

}  // namespace Host
