// Hand-off blocks: what the phase before DXE leaves in a configuration table (PI 1.8, volume 3, chapter 5).
#pragma once

#include "platform/uefi/types.h"

inline constexpr EFI_GUID EFI_HOB_LIST_GUID = "7739F24C-93D7-11D4-9A3A-0090273FC14D"_guid;

inline constexpr uint16_t EFI_HOB_TYPE_HANDOFF = 0x0001;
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

inline constexpr uint32_t BOOT_WITH_FULL_CONFIGURATION = 0x00;
inline constexpr uint32_t BOOT_WITH_DEFAULT_SETTINGS = 0x04;
inline constexpr uint32_t BOOT_IN_RECOVERY_MODE = 0x20;

// The first HOB of a list.
struct EFI_HOB_HANDOFF_INFO_TABLE {
  EFI_HOB_GENERIC_HEADER Header;
  uint32_t Version;
  uint32_t BootMode;
  EFI_PHYSICAL_ADDRESS EfiMemoryTop;
  EFI_PHYSICAL_ADDRESS EfiMemoryBottom;
  EFI_PHYSICAL_ADDRESS EfiFreeMemoryTop;
  EFI_PHYSICAL_ADDRESS EfiFreeMemoryBottom;
  EFI_PHYSICAL_ADDRESS EfiEndOfHobList;
};
static_assert(sizeof(EFI_HOB_HANDOFF_INFO_TABLE) == 56);
