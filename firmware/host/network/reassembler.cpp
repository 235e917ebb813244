// Joining fragments for the wires that need whole datagrams.
#include "firmware/host/network/reassembler.h"

#include <algorithm>

namespace {

// Collects fragments by datagram until no gap is left, then gives up the joined data and forgets
// the datagram. Add places the bytes, notes the range they cover and asks IsComplete; FindOrAdd
// supplies the entry. Nothing expires by time: a seventeenth unfinished datagram pushes out the
// oldest.
constexpr size_t MaxPartials = 16;
constexpr size_t MaxDataLength = UINT16_MAX - sizeof(INTERNET_HEADER);

bool IsSameDatagram(const INTERNET_HEADER& Left, const INTERNET_HEADER& Right) {
  return Left.Identification == Right.Identification && Left.Protocol == Right.Protocol &&
         Left.Source == Right.Source && Left.Destination == Right.Destination;
}

}  // namespace

std::optional<Frame> Reassembler::Add(const INTERNET_DATAGRAM& Fragment) {
  size_t Start = Fragment.Header.FragmentOffset();
  size_t End = Start + Fragment.Data.size();
  if (End > MaxDataLength) return {};

  PARTIAL_DATAGRAM& Partial = FindOrAdd(Fragment.Header);
  Partial.Data.resize(std::max(Partial.Data.size(), End));
  CopyBytes(ByteSpan{Partial.Data}.subspan(Start), Fragment.Data);
  // A repeated fragment with the same start keeps the longer range.
  Partial.EndByStart[Start] = std::max(Partial.EndByStart[Start], End);
  if (!(Fragment.Header.Fragmentation & INTERNET_HEADER::MoreFragments)) Partial.Length = End;
  if (!Partial.IsComplete()) return {};

  Frame Whole = std::move(Partial.Data);
  Whole.resize(*Partial.Length);
  // Whole was moved out first, as this destroys the entry to which Partial refers.
  std::erase_if(Partials, [&](const PARTIAL_DATAGRAM& Other) { return IsSameDatagram(Other.Header, Fragment.Header); });
  return Whole;
}

Reassembler::PARTIAL_DATAGRAM& Reassembler::FindOrAdd(const INTERNET_HEADER& Header) {
  for (PARTIAL_DATAGRAM& Partial : Partials)
    if (IsSameDatagram(Partial.Header, Header)) return Partial;
  if (Partials.size() == MaxPartials) Partials.pop_front();
  Partials.push_back({Header, {}, {}, {}});
  return Partials.back();
}

// The map is sorted by start, so one pass finds a gap: with 0-1480 and 2960-3000 Covered stays at
// 1480, and 1480-2960 then takes it to 3000.
bool Reassembler::PARTIAL_DATAGRAM::IsComplete() const {
  size_t Covered = 0;
  for (auto [Start, End] : EndByStart)
    if (Start <= Covered) Covered = std::max(Covered, End);
  return Length && Covered >= *Length;
}
