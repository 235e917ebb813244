#include "platform/base/memory.h"

#include "platform/base/firmware.h"

Result<void*> AllocatePool(size_t Size) {
  void* Block = nullptr;
  // Some firmware answers a size of 0 with success and no block.
  if (Failed(BootServices->AllocatePool(EfiBootServicesData, Size ? Size : 1, &Block))) return EFI_OUT_OF_RESOURCES;
  return Block;
}

void FreePool(const void* Block) {
  if (Block) BootServices->FreePool(const_cast<void*>(Block));
}
