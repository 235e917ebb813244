// Lines with a '|': the left side runs with its output going into memory, and then the right side reads that. Behind
// "|a " the text travels as ASCII.
#pragma once

#include "shell/line/runner.h"

// Whether the line holds a '|' that is neither escaped nor inside double quotes.
bool HasUnquotedPipe(StringView Line);

// Runs nothing unless every stage names a command. Reports its own errors.
EFI_STATUS RunPipeLine(StringView Line, MemoryFile* StdIn, EFI_STATUS* ExitCode);
