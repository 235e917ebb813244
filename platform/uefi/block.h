// Disks, by the block and by the byte (UEFI 2.10, 13.7 and 13.9).
#pragma once

#include "platform/uefi/types.h"

struct EFI_BLOCK_IO_MEDIA {
  // Goes into each read and write; after a change of medium the old number fails with
  // EFI_MEDIA_CHANGED.
  uint32_t MediaId;
  bool RemovableMedia;
  bool MediaPresent;
  bool LogicalPartition;
  bool ReadOnly;
  bool WriteCaching;
  uint32_t BlockSize;
  // For the caller's buffers: 0 or 1 asks for no alignment, any other value is a power of two.
  uint32_t IoAlign;
  // An address, not a count: 2047 with blocks of 512 bytes means 2048 blocks, or 1 MiB.
  EFI_LBA LastBlock;
  EFI_LBA LowestAlignedLba;                   // from revision 2
  uint32_t LogicalBlocksPerPhysicalBlock;     // from revision 2
  uint32_t OptimalTransferLengthGranularity;  // from revision 3
};
// The flags end at byte 9, so BlockSize starts at 12; IoAlign ends at 20, and LastBlock is aligned
// to 24.
static_assert(sizeof(EFI_BLOCK_IO_MEDIA) == 48 && offsetof(EFI_BLOCK_IO_MEDIA, LastBlock) == 24);

inline constexpr uint64_t EFI_BLOCK_IO_PROTOCOL_REVISION = 0x00010000;
inline constexpr uint64_t EFI_BLOCK_IO_PROTOCOL_REVISION2 = 0x00020001;
inline constexpr uint64_t EFI_BLOCK_IO_PROTOCOL_REVISION3 = 0x0002001F;

struct EFI_BLOCK_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "964E5B21-6459-11D2-8E39-00A0C969723B"_guid;

  // To be checked before the later fields of Media are read.
  uint64_t Revision;
  EFI_BLOCK_IO_MEDIA* Media;
  EFI_STATUS (*Reset)(EFI_BLOCK_IO_PROTOCOL* This, bool ExtendedVerification);
  // BufferSize is in bytes and must be a multiple of the block size.
  EFI_STATUS (*ReadBlocks)(EFI_BLOCK_IO_PROTOCOL* This, uint32_t MediaId, EFI_LBA Lba, size_t BufferSize, void* Buffer);
  EFI_STATUS (*WriteBlocks)(EFI_BLOCK_IO_PROTOCOL* This, uint32_t MediaId, EFI_LBA Lba, size_t BufferSize,
                            const void* Buffer);
  EFI_STATUS (*FlushBlocks)(EFI_BLOCK_IO_PROTOCOL* This);
};
static_assert(sizeof(EFI_BLOCK_IO_PROTOCOL) == 48);

inline constexpr uint64_t EFI_DISK_IO_PROTOCOL_REVISION = 0x00010000;

struct EFI_DISK_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "CE345171-BA0B-11D2-8E4F-00A0C969723B"_guid;

  uint64_t Revision;
  // Offset counts bytes and need not fall on a block boundary.
  EFI_STATUS (*ReadDisk)(EFI_DISK_IO_PROTOCOL* This, uint32_t MediaId, uint64_t Offset, size_t BufferSize,
                         void* Buffer);
  EFI_STATUS (*WriteDisk)(EFI_DISK_IO_PROTOCOL* This, uint32_t MediaId, uint64_t Offset, size_t BufferSize,
                          const void* Buffer);
};
static_assert(sizeof(EFI_DISK_IO_PROTOCOL) == 24);
