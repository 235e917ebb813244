// The Basic commands: files, mappings, variables and the clock. Each of them includes this.
#pragma once

#include "shell/basic_text.h"
#include "shell/lib/command.h"

namespace Text = BasicText;

extern const COMMAND_SET BasicSet;
