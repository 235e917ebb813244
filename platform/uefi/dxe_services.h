// The DXE services, a configuration table (PI 1.8, volume 2, chapters 4 and 7).
#pragma once

#include "platform/uefi/system.h"

inline constexpr EFI_GUID DXE_SERVICES_TABLE_GUID = "05AD34BA-6F02-4214-952E-4DA0398E2BB9"_guid;
inline constexpr uint64_t DXE_SERVICES_SIGNATURE = 0x565245535F455844;
inline constexpr uint32_t DXE_SERVICES_REVISION = 1 << 16 | 80;

// Only the dispatcher is called here; the other members keep their places.
struct DXE_SERVICES {
  using UNUSED_SERVICE = EFI_STATUS (*)();

  EFI_TABLE_HEADER Hdr;
  UNUSED_SERVICE MemoryAndIoSpaceServices[13];
  EFI_STATUS (*Dispatch)();  // EFI_NOT_FOUND if it started no driver
  UNUSED_SERVICE Schedule;
  UNUSED_SERVICE Trust;
  UNUSED_SERVICE ProcessFirmwareVolume;
  UNUSED_SERVICE SetMemorySpaceCapabilities;
};
static_assert(sizeof(DXE_SERVICES) == 168 && offsetof(DXE_SERVICES, Dispatch) == 128);
