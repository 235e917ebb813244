// The form browser for a text console, and the platform's extension of it. It always takes the whole screen.
#pragma once

#include "platform/base/result.h"

Result<> InstallFormBrowser();
