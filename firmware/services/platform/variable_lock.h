// The variable-lock request, which drivers make while they start.
#pragma once

#include "platform/base/result.h"

// Leaves the firmware's own in place, if it has one.
Result<> InstallVariableLock();

// From now on a write to a locked variable is EFI_WRITE_PROTECTED, and a further request EFI_ACCESS_DENIED.
void EnforceVariableLocks();
