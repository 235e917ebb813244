// The Debug1 commands: editors, viewers of memory and hardware, and compression. Each of them includes this.
#pragma once

#include "shell/debug_text.h"
#include "shell/lib/command.h"

namespace Text = DebugText;

extern const COMMAND_SET DebugSet;
