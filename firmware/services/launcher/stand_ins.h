// All that the six images expect of a firmware and that ours lack.
#pragma once

#include "platform/base/result.h"

// Says on the console which one failed.
Result<> InstallStandIns();
