// Disks in memory (UEFI 2.10, 13.17).
#pragma once

#include "platform/uefi/device_path.h"

struct EFI_RAM_DISK_PROTOCOL {
  static constexpr EFI_GUID Guid = "AB38A0DF-6873-44A9-87E6-D4EB56148449"_guid;

  EFI_STATUS (*Register)(uint64_t RamDiskBase, uint64_t RamDiskSize, const EFI_GUID* RamDiskType,
                         const EFI_DEVICE_PATH_PROTOCOL* ParentDevicePath, EFI_DEVICE_PATH_PROTOCOL** DevicePath);
  EFI_STATUS (*Unregister)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
};
