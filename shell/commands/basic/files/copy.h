// Copying a file or a tree, for cp and for mv between volumes.
#pragma once

#include "shell/commands/basic/files/entries.h"

// Asks whether an existing destination may be replaced, until the user answers "all".
class OverwriteQuestion {
 public:
  explicit OverwriteQuestion(bool Silent) : Silent(Silent) {}

  // EFI_ABORTED where the user cancels.
  Result<bool> Ask();
  bool IsSilent() const { return Silent; }

 private:
  bool Silent;
  bool AllAllowed = false;
};

// Stops at the first failure, which it reports unless that is a break or a lack of memory. A file that is replaced
// stays until its new content is whole. On one volume, the target must lie neither in the source nor above it.
Result<> CopyOneItem(const LISTED_FILE& Source, StringView Target, OverwriteQuestion& Overwrite);
