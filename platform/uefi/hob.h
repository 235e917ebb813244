// Hand-off blocks: what the phase before DXE leaves in a configuration table (PI 1.8, volume 3, chapter 5).
#pragma once

#include "platform/uefi/types.h"

inline constexpr EFI_GUID EFI_HOB_LIST_GUID = "7739F24C-93D7-11D4-9A3A-0090273FC14D"_guid;

inline constexpr uint16_t EFI_HOB_TYPE_GUID_EXTENSION = 0x0004;
inline constexpr uint16_t EFI_HOB_TYPE_END_OF_HOB_LIST = 0xFFFF;

struct EFI_HOB_GENERIC_HEADER {
  uint16_t HobType;
  uint16_t HobLength;  // this header included; a multiple of 8
  uint32_t Reserved;
};

struct EFI_HOB_GUID_TYPE {
  EFI_HOB_GENERIC_HEADER Header;
  EFI_GUID Name;
  // Then the data.
};
static_assert(sizeof(EFI_HOB_GENERIC_HEADER) == 8 && sizeof(EFI_HOB_GUID_TYPE) == 24);
