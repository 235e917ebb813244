// The two ways out of the forms that several form sets share: a reset that a change asks for, and a boot.
#pragma once

#include "frontpage/bootoption/load_option.h"
#include "frontpage/console_geometry.h"

// Says that the configuration has changed, and resets the machine when the user presses Enter.
void ResetAfterConfirmation();

// Clears the screen, resets first if the browser says that a change waits for it, and boots the option in the boot
// geometry. Returns in the setup geometry.
void BootFromSetup(LOAD_OPTION_ENTRY& Option, const SCREEN_GEOMETRY& BootGeometry);
