// A file as a disk of 512-byte blocks, with block I/O and disk I/O (UEFI 2.10, 13.7 and 13.9).
#pragma once

#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"
#include "firmware/host/linux.h"
#include "platform/uefi/block.h"

class FileDisk : public Host::Device, public EFI_BLOCK_IO_PROTOCOL, public EFI_DISK_IO_PROTOCOL {
 public:
  static constexpr uint32_t BlockSize = 512;

  // Bytes behind the last whole block are left alone. A file that cannot be written makes a read-only medium, and one
  // without a block an empty drive.
  explicit FileDisk(const std::string& Path);

  EFI_HANDLE Handle() const { return Published.Get(); }

 private:
  Result<> ReadBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size, void* Buffer);
  Result<> WriteBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size, const void* Buffer);
  Result<> FlushBlocks();
  Result<> ReadDisk(uint32_t MediaId, uint64_t Offset, size_t Size, void* Buffer);
  Result<> WriteDisk(uint32_t MediaId, uint64_t Offset, size_t Size, const void* Buffer);

  Result<> CheckMedium(uint32_t MediaId) const;
  Result<> CheckAccess(uint32_t MediaId, uint64_t Offset, size_t Size, const void* Buffer) const;
  Result<uint64_t> OffsetOfBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size) const;

  Descriptor Content;
  EFI_BLOCK_IO_MEDIA Medium{};
  DeviceHandle Published;
};
