// Booting a load option.
#pragma once

#include "frontpage/bootoption/load_option.h"

// Finds, loads and starts the image that a boot option names. The outcome is left in its Status and ExitData.
void BootLoadOption(LOAD_OPTION_ENTRY& Option);

// Whether a path names Foyer's own file on a firmware volume.
bool IsOwnApplicationPath(DevicePathView Path);
