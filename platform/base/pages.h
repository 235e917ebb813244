// Whole pages of memory, for what must be aligned, lie low or outlast the boot services.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/firmware.h"

constexpr size_t PagesFor(uint64_t Size) { return Size / EFI_PAGE_SIZE + (Size % EFI_PAGE_SIZE != 0); }

// Frees its pages.
class Pages {
 public:
  Pages(Pages&& Other) : Block(Other.Release()) {}
  ~Pages() {
    if (Block.data()) BootServices->FreePages(Address(), PagesFor(Block.size()));
  }

  // Uninitialised, and at or below the highest address, if one is given.
  static Result<Pages> Allocate(size_t Size, EFI_MEMORY_TYPE Type = EfiBootServicesData,
                                EFI_PHYSICAL_ADDRESS Highest = 0) {
    EFI_PHYSICAL_ADDRESS Start = Highest;
    TRY(BootServices->AllocatePages(Highest ? AllocateMaxAddress : AllocateAnyPages, Type, PagesFor(Size), &Start));
    return Pages{WritableBytesAt(reinterpret_cast<void*>(Start), Size)};
  }

  ByteSpan Span() const { return Block; }
  EFI_PHYSICAL_ADDRESS Address() const { return reinterpret_cast<uintptr_t>(Block.data()); }
  ByteSpan Release() { return std::exchange(Block, {}); }

 private:
  explicit Pages(ByteSpan Block) : Block(Block) {}

  ByteSpan Block;
};
