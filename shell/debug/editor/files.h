// The names of the files that the editors work on, and finding out what stands under a name.
#pragma once

#include "shell/lib/files/files.h"

bool CheckEditorFileName(StringView Name);

// The first of "NewFile0.txt", "NewFile1.txt" and so on that no file has.
Result<String> MakeNewFileName(StringView Extension);

// EFI_NOT_FOUND where there is no such file.
Result<uint64_t> QueryFileAttributes(StringView Name);

// Whether a file that is not there could be made. Leaves nothing behind.
Result<> TestNewFileName(StringView Name);
