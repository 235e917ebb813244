// What "dh -d" adds to a handle: its place in the driver model, as a controller and as a driver.
#pragma once

#include "platform/base/string.h"

// Prints nothing for a handle that is neither.
Result<> PrintDriverModelDetail(EFI_HANDLE Handle, AsciiView Language);
