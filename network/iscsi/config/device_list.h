// The stored list of the network controllers that were last seen.
#pragma once

#include "platform/base/result.h"

inline constexpr EFI_GUID IscsiFormSetGuid = "6456ED61-3579-41C9-8A26-0A0BD62B78FC"_guid;

// Deletes the settings of the listed controllers that are gone, and lists those that are there. It deletes nothing
// unless it knows all that are there.
Result<> MaintainDeviceList();
