// Reading the redirection tokens of a line, such as " > " and " 2>>v ", and their targets.
#pragma once

#include "platform/base/string.h"

// Where one stream goes to, or comes from. It has a file, a variable or neither.
struct REDIRECTION {
  StringView FileName;
  StringView VariableName;
  bool Append = false;
  bool Ascii = false;

  bool IsSet() const { return !FileName.empty() || !VariableName.empty(); }
};

// Its texts are pieces of the line.
struct REDIRECTED_LINE {
  StringView Command;  // all before the first token
  REDIRECTION Input;
  REDIRECTION Output;
  REDIRECTION Error;
};

// A token that stands twice is EFI_NOT_FOUND. One without a target, two for one stream, and one target for two streams
// are EFI_INVALID_PARAMETER.
Result<REDIRECTED_LINE> ParseRedirections(StringView Line);
