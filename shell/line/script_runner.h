// Runs a script line by line: comments, labels, "%0" to "%9", the echo of each line, and the reasons to stop.
#pragma once

#include "platform/base/string.h"

// Succeeds once the script was read and run, whatever became of its lines. ExitCode, when given, receives the code of
// an exit that leaves only this script.
Result<> RunScriptByName(StringView ScriptPath, StringView ArgumentLine, EFI_STATUS* ExitCode = nullptr);
