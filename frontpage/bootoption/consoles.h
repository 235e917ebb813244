// The console variables, each a device path with an instance for each device (UEFI 2.10, 3.3).
#pragma once

#include "platform/base/device_path.h"

inline constexpr StringView ConInVariable = u"ConIn";
inline constexpr StringView ConOutVariable = u"ConOut";
inline constexpr StringView ErrOutVariable = u"ErrOut";

// Connects the devices of one of the three, and drops from it those that cannot be connected. EFI_UNSUPPORTED if it
// names none, EFI_NOT_FOUND if none connects.
Result<> ConnectConsoleDevices(StringView Variable);

// Does so for all three, and gives the system table the consoles that it lacks. EFI_DEVICE_ERROR if nothing connects.
Result<> ConnectConsoleVariables();
