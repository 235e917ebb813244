// Whether two paths lead to one place. Paths here are absolute and normalised.
#pragma once

#include "platform/base/string.h"

// These two see through a volume's several mapping names, and the second through a file's several spellings.
bool IsSameVolume(StringView Left, StringView Right);
Result<bool> IsAtOrBelow(StringView Path, StringView Top);

Result<bool> HoldsCurrentDirectory(StringView Path);

// Whether two volumes show one file or directory, as two shares of one folder do. Where all else agrees, this makes a
// file beside Writable for a moment, and looks for it beside the other.
Result<bool> IsSharedByTwoVolumes(StringView Writable, StringView Other);
