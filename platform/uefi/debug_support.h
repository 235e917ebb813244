// A debugger's hold on a processor (UEFI 2.10, 18.2).
#pragma once

#include "platform/uefi/types.h"

// The members are not called here, and only keep their places.
struct EFI_DEBUG_SUPPORT_PROTOCOL {
  static constexpr EFI_GUID Guid = "2755590C-6F3C-42FA-9EA4-A3BA543CDA25"_guid;

  uint32_t Isa;  // one of the machine types of an image's header
  void* GetMaximumProcessorIndex;
  void* RegisterPeriodicCallback;
  void* RegisterExceptionCallback;
  void* InvalidateInstructionCache;
};
static_assert(sizeof(EFI_DEBUG_SUPPORT_PROTOCOL) == 40);
