// Load-file protocols and their RAM disks (UEFI 2.10, 13.1 and 13.17).
#include "frontpage/bootoption/load_file.h"

#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/image.h"
#include "platform/uefi/ram_disk.h"

namespace {

struct RAM_DISK {
  EFI_HANDLE Loader;
  DeviceNode Node;
};

std::optional<RAM_DISK> FindRamDiskOn(DevicePathView Path) {
  auto Loader = LocateDevice(EFI_LOAD_FILE_PROTOCOL::Guid, Path);
  if (!Loader || !(*Loader->Rest.begin()).As<MEDIA_RAM_DISK_DEVICE_PATH>()) return std::nullopt;
  return RAM_DISK{Loader->Handle, *Loader->Rest.begin()};
}

Result<DevicePath> CutPathAfterRamDisk(DevicePathView Path, const RAM_DISK& Disk) {
  return DevicePath::Before(Path, *Path.After(Disk.Node).begin());
}

Result<LOADER_ANSWER> LoadRamDisk(EFI_HANDLE Handle, EFI_LOAD_FILE_PROTOCOL& Loader, DevicePathView Path, size_t Size) {
  auto Memory = TRY(Pages::Allocate(Size, EfiReservedMemoryType));
  TRY(Loader.LoadFile(&Loader, Path.Raw(), true, &Size, Memory.Span().data()));
  Finally KeepForDisk{[&] { return Memory.Release(); }};
  for (EFI_HANDLE Block : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL::Guid))) {
    DevicePathView BlockPath = OrEmpty(DevicePathOf(Block));
    if (auto Disk = FindRamDiskOn(BlockPath); Disk && Disk->Loader == Handle)
      return LOADER_ANSWER{TRY(CutPathAfterRamDisk(BlockPath, *Disk)), true};
  }
  KeepForDisk.Dismiss();  // no disk came of it
  return EFI_NOT_FOUND;
}

}  // namespace

bool MatchesLoaderWidely(DevicePathView Left, DevicePathView Right) {
  auto OnLeft = Left.begin(), OnRight = Right.begin();
  while (OnLeft != Left.end() && OnRight != Right.end()) {
    DeviceNode One = *OnLeft, Other = *OnRight;
    if (One != Other) {
      if (One.Type() != MESSAGING_DEVICE_PATH || Other.Type() != MESSAGING_DEVICE_PATH) return false;
      if (One.Is<DNS_DEVICE_PATH>() || Other.Is<DNS_DEVICE_PATH>()) {
        ++(One.Is<DNS_DEVICE_PATH>() ? OnLeft : OnRight);
        continue;
      }
      bool MayDiffer = One.Is<IPv4_DEVICE_PATH>() || One.Is<IPv6_DEVICE_PATH>() || One.Is<URI_DEVICE_PATH>();
      if (!MayDiffer || One.SubType() != Other.SubType()) return false;
    }
    ++OnLeft;
    ++OnRight;
  }
  return OnLeft == Left.end() && OnRight == Right.end();
}

Result<LOADER_ANSWER> ResolveLoadFilePath(EFI_HANDLE Handle, DevicePathView Path) {
  auto* Loader = TRY(HandleProtocol<EFI_LOAD_FILE_PROTOCOL>(Handle));
  size_t Size = 0;
  EFI_STATUS Status = Loader->LoadFile(Loader, Path.Raw(), true, &Size, nullptr);
  if (Status == EFI_WARN_FILE_SYSTEM) return LoadRamDisk(Handle, *Loader, Path, Size);
  if (Status != EFI_BUFFER_TOO_SMALL) return EFI_NOT_FOUND;
  return LOADER_ANSWER{TRY(DevicePath::From(TRY(DevicePathOf(Handle)))), false};
}

void ReleaseRamDisk(DevicePathView Path) {
  auto Disk = FindRamDiskOn(Path);
  auto* Disks = OrEmpty(LocateProtocol<EFI_RAM_DISK_PROTOCOL>());
  if (!Disk || !Disks) return;
  auto Range = *Disk->Node.As<MEDIA_RAM_DISK_DEVICE_PATH>();
  // The pages of a disk that stays registered are still in use.
  if (auto DiskPath = CutPathAfterRamDisk(Path, *Disk); DiskPath && !Failed(Disks->Unregister(DiskPath->Raw())))
    BootServices->FreePages(Range.StartingAddr, PagesFor(Range.EndingAddr - Range.StartingAddr + 1));
}
