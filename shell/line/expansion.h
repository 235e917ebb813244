// What happens to a line before it is examined: an alias, environment variables and loop variables are replaced,
// and "-?" turns it into a request for help.
#pragma once

#include "platform/base/string.h"

// EFI_BAD_BUFFER_SIZE when the values make the line longer than any command could want.
Result<String> ExpandCommandLine(StringView Line);

// The first occurrence from Start on that does not follow a '^', or NotFound.
size_t FindUnescapedText(StringView Text, StringView Search, size_t Start = 0);
