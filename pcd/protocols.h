// Ledgerly's four protocols.
#pragma once

#include "platform/base/result.h"

// All four on one new handle, or none.
Result<> InstallPcdProtocols();
