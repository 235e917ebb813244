// The HII stand-ins: database and strings, configuration routing, and the form browser.
#pragma once

#include "platform/base/result.h"

// Each takes the place of the firmware's own, if there is one. The database starts empty.
Result<> InstallHiiServices();
