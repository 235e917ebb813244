// The Driver1 commands, which show and steer drivers, devices and handles. Each of them includes this.
#pragma once

#include "shell/driver_text.h"
#include "shell/lib/command.h"

namespace Text = DriverText;

extern const COMMAND_SET DriverSet;
