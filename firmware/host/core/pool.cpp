// The pool. Each block is a block of the process's heap, so AddressSanitizer guards its end and its lifetime.
#include <stdlib.h>

#include "firmware/host/core/core.h"
#include "firmware/host/core/sanitizer.h"

namespace Host {
namespace {

constexpr size_t PoolCapacity = size_t{2} << 30;

// Stands before the caller's bytes.
class BlockHeader final : public Holding, public ListNode<BlockHeader> {
 public:
  BlockHeader(const void* Caller, size_t Size) : Holding(Caller), Size(Size), Seal(SealAt(this)) {}
  ~BlockHeader() override { Seal = 0; }

  // Null unless these are the bytes of a live block.
  static BlockHeader* Of(void* Bytes) {
    auto Address = reinterpret_cast<uintptr_t>(Bytes);
    if (Address < EFI_PAGE_SIZE || Address % PoolAlignment != 0) return nullptr;
    auto* Header = reinterpret_cast<BlockHeader*>(Address - sizeof(BlockHeader));
    return Sanitizer::IsAddressable(Header, sizeof *Header) && Header->Seal == SealAt(Header) ? Header : nullptr;
  }

  std::string Describe() const override { return std::to_string(Size) + " bytes of pool"; }

  const size_t Size;

 private:
  static uintptr_t SealAt(const void* Header) { return reinterpret_cast<uintptr_t>(Header) ^ 0x6C6F'6F70'6C6F'6F70; }

  volatile uintptr_t Seal;  // volatile, or the destructor's store would be dropped
};

struct POOL {
  ~POOL() {
    for (BlockHeader& Block : Blocks) Release(Block);
  }

  void Release(BlockHeader& Block) {
    BytesInUse -= Block.Size;
    Block.~BlockHeader();
    free(&Block);
  }

  List<BlockHeader, BlockHeader> Blocks;
  size_t BytesInUse = 0;
  size_t PeakBytes = 0;
};
constinit POOL* Pool;

EFI_STATUS AllocatePool(EFI_MEMORY_TYPE Type, size_t Size, void** Buffer) {
  RequireTpl(TPL_NOTIFY, "AllocatePool");
  if (!Buffer || !IsAllocatableType(Type)) return EFI_INVALID_PARAMETER;
  void* Block = AllocateFor(__builtin_return_address(0), Size);
  if (!Block) return EFI_OUT_OF_RESOURCES;
  *Buffer = Block;
  return EFI_SUCCESS;
}

EFI_STATUS FreePool(void* Buffer) {
  RequireTpl(TPL_NOTIFY, "FreePool");
  BlockHeader* Block = BlockHeader::Of(Buffer);
  if (!Block) [[unlikely]] {
    Violation("FreePool of what is not an allocated block");
    return EFI_INVALID_PARAMETER;
  }
  Pool->Release(*Block);
  return EFI_SUCCESS;
}

}  // namespace

void StartPool(EFI_BOOT_SERVICES& Services) {
  CreateUntilPowerOff(Pool);
  Services.AllocatePool = AllocatePool;
  Services.FreePool = FreePool;
}

bool IsAllocatableType(EFI_MEMORY_TYPE Type) {
  return Type >= EFI_MEMORY_TYPE_OEM_FIRST || (Type < EfiPersistentMemory && Type != EfiConventionalMemory);
}

void* AllocateFor(const void* Caller, size_t Size) {
  if (FaultStrikes(FAULT::Allocation) || Size > PoolCapacity - Pool->BytesInUse) return nullptr;
  void* Memory = malloc(sizeof(BlockHeader) + Size);
  if (!Memory) return nullptr;
  auto* Block = new (Memory) BlockHeader{Caller, Size};
  Pool->Blocks.Append(*Block);
  Pool->BytesInUse += Size;
  if (Pool->BytesInUse > Pool->PeakBytes) Pool->PeakBytes = Pool->BytesInUse;
  return Block + 1;
}

size_t PoolBytesInUse() { return Pool->BytesInUse; }
size_t TakePeakPoolBytes() { return std::exchange(Pool->PeakBytes, Pool->BytesInUse); }

}  // namespace Host
