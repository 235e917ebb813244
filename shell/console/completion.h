// The file names that TAB offers for the last word of a line, one after the other.
#pragma once

#include "platform/base/string.h"

struct COMPLETION {
  size_t Position = 0;        // in the line: what stands from here on is replaced
  Vector<String> Candidates;  // in double quotes where they hold a blank
  size_t Next = 0;
};

Result<COMPLETION> FindCompletions(StringView Line);
