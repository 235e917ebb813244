// Deleting a file or a tree, for rm and for mv between volumes.
#pragma once

#include "shell/commands/basic/files/entries.h"

// Unless quiet, asks before it empties a directory, and names each file. Stops at the first failure, which it reports
// unless that is a break, the answer no, or a lack of memory.
Result<> RemoveFileTree(const LISTED_FILE& Entry, bool Quiet);

// Reports a file that cannot be opened for writing.
Result<ShellFile> OpenToRemove(StringView Path);
