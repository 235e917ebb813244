// The deferred-call protocol.
#pragma once

#include "platform/base/result.h"

// Does nothing where the firmware has the protocol.
Result<> InstallDeferredCalls();

void RunDeferredCalls();
