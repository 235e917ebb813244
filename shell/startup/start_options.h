// The Shell's own command line: where it comes from, and what it asks for.
#pragma once

#include "shell/state.h"

// The words of the image's load options and of the variable "ShellOpt", behind the image's name. The options of the
// load options come first, then the variable's words, then the launch file of the load options with its arguments; so
// a launch file in either keeps its own arguments, and an option in either stays the Shell's. The variable's first word
// is left out only where it names the Shell's own file.
Result<Vector<String>> ReadStartArguments();

// A word that looks like an option and is none is reported, and EFI_INVALID_PARAMETER.
Result<> ParseStartOptions(std::span<const char16_t* const> Arguments, START_OPTIONS& Options);
