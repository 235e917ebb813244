// The Shell's own command line: where it comes from, and what it asks for.
#pragma once

#include "shell/state.h"

// The words of the image's load options and of the variable "ShellOpt". Either may begin with the image's name. The
// variable's words come first, so that a launch file in the load options keeps its own arguments.
Result<Vector<String>> ReadStartArguments();

// A word that looks like an option and is none is reported, and EFI_INVALID_PARAMETER.
Result<> ParseStartOptions(std::span<const char16_t* const> Arguments, START_OPTIONS& Options);
