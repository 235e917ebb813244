// The incoming half of a TCP connection: puts segments in order and keeps the bytes until they are read.
#pragma once

#include "firmware/services/network/tcp/byte_ring.h"
#include "firmware/services/network/tcp/segment.h"

class ReceiveStream {
 public:
  Result<> Allocate(size_t Size);
  void Begin(SEQUENCE First) { Expected = First; }

  SEQUENCE Next() const { return Expected; }
  uint32_t Window() const { return static_cast<uint32_t>(Ring.Room()); }
  bool HasData() const { return !Ring.empty(); }
  bool HasGap() const { return !Islands.empty(); }

  // True once the peer's FIN and everything before it have arrived.
  bool HasEnded() const { return Fin && Expected > *Fin; }

  // Keeps the part of a segment that is new and inside the window.
  void Accept(const TCP_SEGMENT& Segment);
  size_t Read(ByteSpan To);

  // A reader's buffer, which the data that come next in order fill while nothing waits before them: a copy fewer.
  // Reclaim ends the loan and says how many bytes the buffer got; the window does not count them.
  void Lend(ByteSpan Place) { Lent = {Place, 0}; }
  size_t Reclaim() { return std::exchange(Lent, {}).Filled; }

 private:
  struct RANGE {
    SEQUENCE Start;
    SEQUENCE End;
  };

  void AddIsland(RANGE Added);
  void AdvanceTo(SEQUENCE End);

  struct LOAN {
    ByteSpan Place;
    size_t Filled;
  };

  ByteRing Ring;
  LOAN Lent{};
  SEQUENCE Expected;
  Vector<RANGE> Islands;  // what came early and lies in the ring's room, in order and apart
  std::optional<SEQUENCE> Fin;
};
