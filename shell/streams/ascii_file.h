// A file that reads and writes UCS-2 text over a file that holds it as ASCII.
#pragma once

#include "shell/lib/files/files.h"

// The wrapper takes the file over: closing or deleting it does the same to that, and frees it.
Result<ShellFile> CreateAsciiFileWrapper(ShellFile Wrapped);
