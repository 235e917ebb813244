// The decompress protocol.
#pragma once

#include "platform/base/result.h"

// Leaves the firmware's own in place, if it has one.
Result<> InstallDecompress();
