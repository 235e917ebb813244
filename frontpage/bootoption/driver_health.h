// Caring for the controllers whose drivers report trouble, before a boot (UEFI 2.10, 11.10).
#pragma once

#include "platform/base/result.h"

// The form set that is shown when a driver asks for configuration. The zero GUID switches the whole pass off.
inline constexpr EFI_GUID DriverHealthFormSetGuid = "4296D9F4-F6FC-4DDE-8685-8CE2D79D90F0"_guid;

// Repairs, configures and reconnects them, and resets the machine if one needs that.
Result<> RepairUnhealthyDrivers();
