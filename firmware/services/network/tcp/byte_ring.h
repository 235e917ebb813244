// A queue of bytes in a buffer of fixed size: one direction of a TCP connection.
#pragma once

#include <algorithm>

#include "platform/base/bytes.h"

class ByteRing {
 public:
  // Leaves the buffer untouched: most of a large one is never used.
  Result<> Allocate(size_t Size) {
    Buffer = Bytes::Adopt(static_cast<uint8_t*>(TRY(AllocatePool(Size))), Size);
    Front = Queued = 0;
    return {};
  }

  size_t size() const { return Queued; }
  bool empty() const { return Queued == 0; }
  size_t Room() const { return Buffer.size() - Queued; }

  // Stores bytes in the room, so far behind the queue's end, without queueing them yet. They must fit.
  void Place(size_t Distance, ByteView Data) {
    size_t Copied = CopyBytes(ByteSpan{Buffer}.subspan((Front + Queued + Distance) % Buffer.size()), Data);
    CopyBytes(Buffer, Data.subspan(Copied));
  }
  void Extend(size_t Count) { Queued += Count; }

  // Copies queued bytes, as many as there are and fit, and says how many.
  size_t Peek(size_t Offset, ByteSpan To) const {
    To = To.first(std::min(To.size(), Queued - Offset));
    if (To.empty()) return 0;
    size_t Copied = CopyBytes(To, ByteView{Buffer}.subspan((Front + Offset) % Buffer.size()));
    return Copied + CopyBytes(To.subspan(Copied), Buffer);
  }

  void Drop(size_t Count) {
    if (Count == 0) return;
    Front = (Front + Count) % Buffer.size();
    Queued -= Count;
  }

  // Starts an empty queue over at the buffer's beginning, which the cache still holds. Forgets what was only placed.
  void RewindIfEmpty() {
    if (empty()) Front = 0;
  }

 private:
  Bytes Buffer;
  size_t Front = 0;
  size_t Queued = 0;
};
