// The line editor behind standard input: cursor keys, insert and overwrite, a history of lines, completion of file
// names, and scrolling back through earlier output.
#pragma once

#include "platform/base/string.h"

// Reads one line of at most MaxLength characters, and of no more than fit on the screen.
Result<String> ReadEditedLine(size_t MaxLength);

void ReleaseLineHistory();
