// The Scripting commands, which steer a running script. Each of them includes this.
#pragma once

#include "shell/lib/command.h"
#include "shell/scripting_text.h"

namespace Text = ScriptingText;

extern const COMMAND_SET ScriptingSet;
