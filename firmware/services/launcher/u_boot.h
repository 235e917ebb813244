// Where U-Boot's services differ from the standard, the launcher puts a wrapper in their place, so that the six images
// need not know.
#pragma once

#include "platform/base/result.h"

bool IsUBoot();

// Does nothing on another firmware.
Result<> RepairUBootServices();
