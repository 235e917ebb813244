// The lent texts, as a stack that each scope cuts back.
#include "shell/lib/deferred_free.h"

namespace {

constinit Vector<String> DeferredFreeList;

}  // namespace

const char16_t* AddToDeferredFreeList(Result<String> Text) {
  if (!Text || !DeferredFreeList.Append(std::move(*Text))) return nullptr;
  return DeferredFreeList.back().CStr();
}

DeferredFreeScope::DeferredFreeScope() : LentBefore(DeferredFreeList.size()) {}
DeferredFreeScope::~DeferredFreeScope() { DeferredFreeList.Truncate(LentBefore); }

void ReleaseDeferredFreeList() { DeferredFreeList = {}; }
