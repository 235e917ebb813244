// The texts that the shell protocol lends to its callers. They stay valid until the current command line has run.
#pragma once

#include "platform/base/string.h"

// Takes a text over and lends it out. Null for a text that could not be made or kept.
const char16_t* AddToDeferredFreeList(Result<String> Text);

// Frees, at its end, what was lent during its life.
class DeferredFreeScope {
 public:
  DeferredFreeScope();
  DeferredFreeScope(const DeferredFreeScope&) = delete;
  ~DeferredFreeScope();

 private:
  size_t LentBefore;
};

void ReleaseDeferredFreeList();
