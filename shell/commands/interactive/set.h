// The Interactive commands: help, the console, and showing files. Each of them includes this.
#pragma once

#include "shell/interactive_text.h"
#include "shell/lib/command.h"

namespace Text = InteractiveText;

extern const COMMAND_SET InteractiveSet;
