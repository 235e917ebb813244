// The console variables, as a firmware leaves them for its boot manager (UEFI 2.10, 3.3).
#pragma once

#include <initializer_list>

#include "platform/base/device_path.h"

// "ConInDev" and its kin list the system table's console and then the terminals. "ConIn" and its kin, where they do not
// exist yet, choose that console.
Result<> WriteConsoleVariables(std::initializer_list<DevicePathView> Terminals);
