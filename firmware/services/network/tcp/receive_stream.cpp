// Putting arriving segments in order.
#include "firmware/services/network/tcp/receive_stream.h"

namespace {

// A segment that would make one more is dropped, and the peer sends it again.
constexpr size_t MaxIslands = 64;

}  // namespace

Result<> ReceiveStream::Allocate(size_t Size) {
  TRY(Islands.Reserve(MaxIslands));
  return Ring.Allocate(Size);
}

void ReceiveStream::Accept(const TCP_SEGMENT& Segment) {
  if (HasEnded()) return;
  SEQUENCE DataEnd = Segment.Start() + Segment.Data.size();
  RANGE Kept{std::max(Segment.Start(), Expected), std::min(DataEnd, Expected + Window())};
  if (Kept.Start > Kept.End) return;
  if (Segment.Has(TCP_HEADER::Fin) && Kept.End == DataEnd) Fin = DataEnd;

  ByteView Data = Segment.Data.subspan(Kept.Start - Segment.Start(), Kept.End - Kept.Start);
  if (Kept.Start == Expected && Ring.empty() && !HasGap()) {
    size_t Given = CopyBytes(Lent.Place.subspan(Lent.Filled), Data);
    Lent.Filled += Given;
    Expected += static_cast<uint32_t>(Given);
    Kept.Start = Expected;
    Data = Data.subspan(Given);
  }
  Ring.Place(Kept.Start - Expected, Data);
  if (Kept.Start == Expected) {
    AdvanceTo(Kept.End);
    while (HasGap() && Islands.front().Start <= Expected) AdvanceTo(Islands.Take(0).End);
  } else if (Kept.Start != Kept.End) {
    AddIsland(Kept);
  }
  if (Fin == Expected) Expected += 1;
}

size_t ReceiveStream::Read(ByteSpan To) {
  size_t Count = Ring.Peek(0, To);
  Ring.Drop(Count);
  if (!HasGap()) Ring.RewindIfEmpty();
  return Count;
}

void ReceiveStream::AddIsland(RANGE Added) {
  size_t Index = 0;
  while (Index < Islands.size() && Islands[Index].End < Added.Start) ++Index;
  while (Index < Islands.size() && Islands[Index].Start <= Added.End) {
    RANGE Touched = Islands.Take(Index);
    Added = {std::min(Added.Start, Touched.Start), std::max(Added.End, Touched.End)};
  }
  if (Islands.size() < MaxIslands) Ignore(Islands.Insert(Index, Added));
}

void ReceiveStream::AdvanceTo(SEQUENCE End) {
  if (End <= Expected) return;
  Ring.Extend(End - Expected);
  Expected = End;
}
