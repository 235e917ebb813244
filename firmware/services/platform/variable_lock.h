// The variable-lock request: SetVariable answers EFI_WRITE_PROTECTED for a locked variable from then on.
#pragma once

#include "platform/base/result.h"

// Leaves the firmware's own in place, if it has one.
Result<> InstallVariableLock();
