// Showing a file's time in another time zone.
#pragma once

#include "platform/uefi/types.h"

// Moves a time from its own zone to another, and leaves its TimeZone field as it is. Nothing changes where either zone
// is unspecified, or the time has no valid month.
void ShiftTimeToZone(EFI_TIME& Time, int16_t Zone);
