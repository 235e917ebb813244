// CPU I/O 2 for a machine that has memory and no I/O ports.
#pragma once

#include "platform/base/result.h"

Result<> InstallCpuIo();
