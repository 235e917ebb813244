// A file over one environment variable. A read gives the whole value, a write appends to it, and closing takes the
// line end off what was written.
#pragma once

#include "platform/base/string.h"
#include "platform/uefi/file.h"

// Closing or deleting the file frees it.
Result<EFI_FILE_PROTOCOL*> CreateVariableFile(StringView Name);
