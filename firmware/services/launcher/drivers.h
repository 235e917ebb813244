// The four drivers. As on a board, they start from a firmware volume; the launcher fills it from its own folder.
#pragma once

#include "platform/base/device_path.h"

// The path of a file in the launcher's folder.
Result<DevicePath> BesideLauncher(StringView Name);

// The machine is of use without a driver, so one that is absent or fails stops nothing.
Result<> StartDrivers();
