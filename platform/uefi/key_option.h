// A hot key that starts a boot option: the variable "Key####" (UEFI 2.10, 3.1.6).
#pragma once

#include "platform/uefi/types.h"

// As many EFI_INPUT_KEY follow it as KeyData counts.
struct [[gnu::packed]] EFI_KEY_OPTION {
  uint32_t KeyData;
  uint32_t BootOptionCrc;
  uint16_t BootOption;

  constexpr uint32_t InputKeyCount() const { return KeyData >> 30; }
};
static_assert(sizeof(EFI_KEY_OPTION) == 10);
