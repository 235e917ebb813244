// The boot options that Foyer makes by itself, one for each device that might boot.
#pragma once

#include "frontpage/bootoption/load_option.h"

// Deletes the automatic options whose device is gone, and adds those that are new. No other option is touched.
Result<> RefreshBootOptions();

// Whether RefreshBootOptions made it.
bool IsAutomaticOption(const LOAD_OPTION_ENTRY& Option);

// The node that a legacy option's path starts with.
std::optional<BBS_BBS_DEVICE_PATH> LegacyNodeOf(const LOAD_OPTION_ENTRY& Option);
