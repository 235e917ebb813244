// For records that hold a secret.
#pragma once

#include "platform/base/bytes.h"

// A record that starts as zeros, cannot be copied, and leaves zeros behind.
template <PlainData Record>
struct Wiped : Record {
  Wiped() : Record{} {}
  Wiped(const Wiped&) = delete;
  ~Wiped() { Wipe(Raw()); }

  ByteSpan Raw() { return WritableBytesOf<Record>(*this); }
  ByteView Raw() const { return BytesOf<Record>(*this); }
};
