// The HII database and string protocols. Package notifications and keyboard layouts are EFI_UNSUPPORTED.
#pragma once

#include "platform/base/result.h"

// Starts an empty database, which takes the place of the firmware's own if there is one.
Result<> InstallHiiDatabase();
