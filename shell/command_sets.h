// The seven sets of built-in commands.
#pragma once

#include "platform/base/result.h"

// Registers each set's messages, commands and aliases. A set whose messages the firmware refuses is left out.
// It fails for want of memory alone: a Shell that lacked commands by chance, "exit" perhaps, would be a trap.
Result<> RegisterCommandSets();

// Removes the messages, and empties the registry.
void ReleaseCommandSets();
