// The seven sets of built-in commands.
#pragma once

// Registers each set's messages, commands and aliases. A set whose messages the firmware refuses is left out.
void RegisterCommandSets();

// Removes the messages, and empties the registry.
void ReleaseCommandSets();
