// The device-path utilities, to-text and from-text protocols (UEFI 2.10, 10.5 and 10.6), over the base library.
#pragma once

#include "platform/base/result.h"

// Each takes the place of the firmware's own, if there is one.
Result<> InstallDevicePathServices();
