// Naming a boot device for the user, by the best that it says of itself.
#pragma once

#include "platform/base/string.h"

// "UEFI " and the name.
Result<String> BuildBootDescription(EFI_HANDLE Device);
