// Checks each access against the medium, and passes it to the file.
#include "firmware/host/storage/file_disk.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// Presents a file as a disk through two protocols that share one descriptor and one medium
// description. Block requests are turned into byte offsets and passed to the disk I/O functions,
// so the bounds check and the file access exist once. The constructor derives the medium from the
// file's size, which is not looked at again.
constexpr EFI_GUID DiskKind = "F8B072AB-3194-412E-8A83-6B65C5683C35"_guid;
}

FileDisk::FileDisk(const std::string& Path)
    : EFI_BLOCK_IO_PROTOCOL{EFI_BLOCK_IO_PROTOCOL_REVISION3,
                            &Medium,
                            Always<EFI_SUCCESS>,
                            Thunk<&FileDisk::ReadBlocks>,
                            Thunk<&FileDisk::WriteBlocks>,
                            Thunk<&FileDisk::FlushBlocks>},
      EFI_DISK_IO_PROTOCOL{EFI_DISK_IO_PROTOCOL_REVISION, Thunk<&FileDisk::ReadDisk>, Thunk<&FileDisk::WriteDisk>},
      Content(open(Path.c_str(), O_RDWR | O_CLOEXEC)),
      Published(DiskKind) {
  Medium.ReadOnly = !Content;
  if (Medium.ReadOnly) Content = Descriptor{open(Path.c_str(), O_RDONLY | O_CLOEXEC)};
  // If neither open succeeded, this yields -1, which is below one block and leaves the drive
  // empty.
  off_t Size = lseek(Content.Get(), 0, SEEK_END);
  Medium.MediaPresent = Size >= BlockSize;
  // 1300 bytes make two whole blocks, so LastBlock is 1 and the last 276 bytes are out of reach.
  Medium.LastBlock = Medium.MediaPresent ? Size / BlockSize - 1 : 0;
  Medium.BlockSize = BlockSize;
  Medium.LogicalBlocksPerPhysicalBlock = 1;
  Published.Publish<EFI_BLOCK_IO_PROTOCOL>(this);
  Published.Publish<EFI_DISK_IO_PROTOCOL>(this);
}

Result<> FileDisk::CheckMedium(uint32_t MediaId) const {
  Host::RequireTpl(TPL_CALLBACK, "A disk access");
  if (!Medium.MediaPresent) return EFI_NO_MEDIA;
  return MediaId == Medium.MediaId ? EFI_SUCCESS : EFI_MEDIA_CHANGED;
}

Result<> FileDisk::CheckAccess(uint32_t MediaId, uint64_t Offset, size_t Size, const void* Buffer) const {
  TRY(CheckMedium(MediaId));
  uint64_t End = (Medium.LastBlock + 1) * BlockSize;
  // Offset is compared first, so End - Offset cannot wrap, and no sum of Offset and Size can
  // overflow. With End at 1024, 24 bytes at 1000 pass and 25 do not.
  return Buffer && Offset <= End && Size <= End - Offset ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

Result<uint64_t> FileDisk::OffsetOfBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size) const {
  TRY(CheckMedium(MediaId));
  if (Size % BlockSize != 0) return EFI_BAD_BUFFER_SIZE;
  // Only the first block is checked, which also keeps the product from overflowing. Whether the
  // whole run fits is left to CheckAccess.
  if (Block > Medium.LastBlock) return EFI_INVALID_PARAMETER;
  return Block * BlockSize;
}

Result<> FileDisk::ReadBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size, void* Buffer) {
  return ReadDisk(MediaId, TRY(OffsetOfBlocks(MediaId, Block, Size)), Size, Buffer);
}

Result<> FileDisk::WriteBlocks(uint32_t MediaId, EFI_LBA Block, size_t Size, const void* Buffer) {
  return WriteDisk(MediaId, TRY(OffsetOfBlocks(MediaId, Block, Size)), Size, Buffer);
}

Result<> FileDisk::FlushBlocks() {
  // The medium's own id always matches, so this tests only the TPL and the medium's presence.
  TRY(CheckMedium(Medium.MediaId));
  return Medium.ReadOnly || fdatasync(Content.Get()) == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

Result<> FileDisk::ReadDisk(uint32_t MediaId, uint64_t Offset, size_t Size, void* Buffer) {
  TRY(CheckAccess(MediaId, Offset, Size, Buffer));
  auto Count = ReadFrom(Content.Get(), Offset, WritableBytesAt(Buffer, Size));
  // The range lies within the medium, so a short read means that the file has shrunk or failed.
  return Count && *Count == Size ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

Result<> FileDisk::WriteDisk(uint32_t MediaId, uint64_t Offset, size_t Size, const void* Buffer) {
  TRY(CheckAccess(MediaId, Offset, Size, Buffer));
  // The range is checked before this, so a bad request to a read-only disk reports the bad
  // parameter.
  if (Medium.ReadOnly) return EFI_WRITE_PROTECTED;
  if (Host::FaultStrikes(Host::FAULT::FileWrite)) return EFI_DEVICE_ERROR;
  size_t Written = 0;
  return WriteTo(Content.Get(), Offset, BytesAt(Buffer, Size), Written) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}
