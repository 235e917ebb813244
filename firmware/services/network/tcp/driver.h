// The TCP4 driver, for every controller with the IPv4 service.
#pragma once

#include "platform/base/result.h"

Result<> InstallTcpDriver();
