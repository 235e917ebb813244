// What the Shell runs before its first prompt: the launch file of its command line, or "startup.nsh".
#pragma once

#include "platform/base/result.h"

Result<> RunStartupWork();
