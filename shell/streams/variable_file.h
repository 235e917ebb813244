// A file over one environment variable. Reads go through the value from its start, a write appends to it, and closing
// takes the line end off what was written.
#pragma once

#include "shell/lib/files/files.h"

// Closing or deleting the file frees it.
Result<ShellFile> CreateVariableFile(StringView Name);
