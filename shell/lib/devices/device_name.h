// What to call a device.
#pragma once

#include "platform/base/string.h"
#include "platform/uefi/shell.h"

// The name that the device's drivers, or else its parents' drivers, give it; or else its device path as text. The flags
// say which of the two may serve. EFI_NOT_FOUND where there is none.
Result<String> QueryDeviceName(EFI_HANDLE Device, EFI_SHELL_DEVICE_NAME_FLAGS Flags, AsciiView Language = {});
