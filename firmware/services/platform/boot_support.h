// What a boot manager expects of its platform: the DXE dispatcher, a listener for status codes and a performance log.
#pragma once

#include "platform/base/result.h"

Result<> InstallBootSupport();
