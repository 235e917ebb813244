// The variable "MemoryTypeInformation", from which the next boot learns how many pages of each type to set aside.
// Enough of them keep the memory map the same from boot to boot, which hibernation relies on.
#pragma once

#include "platform/base/result.h"

// Of the variable, of the HOB with this boot's settings, and of the configuration table with what it has used.
inline constexpr EFI_GUID MemoryTypeInformationGuid = "4C19049F-4137-4DD3-9C10-8B97A83FFDFA"_guid;

struct MEMORY_TYPE_PAGES {
  static constexpr uint32_t EndOfList = 15;

  uint32_t Type;
  uint32_t Pages;
};

Result<> TuneMemoryTypeInformation();
