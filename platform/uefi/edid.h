// What a display tells about itself: as it was read, and as it is in use (UEFI 2.10, 12.9.2.4 and 12.9.2.5).
#pragma once

#include "platform/uefi/types.h"

struct EFI_EDID_DISCOVERED_PROTOCOL {
  static constexpr EFI_GUID Guid = "1C0C34F6-D380-41FA-A049-8AD06C1A66AA"_guid;

  uint32_t SizeOfEdid;
  const uint8_t* Edid;
};
static_assert(sizeof(EFI_EDID_DISCOVERED_PROTOCOL) == 16);

struct EFI_EDID_ACTIVE_PROTOCOL : EFI_EDID_DISCOVERED_PROTOCOL {
  static constexpr EFI_GUID Guid = "BD8C1056-9F36-44EC-92A8-A6337F817986"_guid;
};
