// For listings, which go on where a driver or a handle has nothing to tell.
#pragma once

#include "platform/base/result.h"

// The value, or an empty one. Only a lack of memory stays an error, as it says nothing about what was asked for.
template <class T>
Result<T> Tolerate(Result<T> Outcome) {
  if (Outcome || Outcome.error() == EFI_OUT_OF_RESOURCES) return Outcome;
  return T{};
}
