// Reassembly. Where fragments overlap, the bytes that came first stay, unless a later fragment covers theirs whole.
#include "network/ipv4/reassembly.h"

// Collects the fragments of a datagram in an entry and joins them when they are complete.
// Reassemble finds or makes the entry, Add puts the fragment among the pieces, and Join copies
// them into one buffer. Pieces stay sorted by Start and never overlap, so the sum of their sizes
// can be compared with the total length. KeepWithinBounds and Age drop entries that are never
// completed.
void IP4_REASSEMBLY_ENTRY::PIECE::TrimFragmentOverlap(size_t KeptStart, size_t KeptEnd) {
  // The end is cut first, as both lengths count from the old Start. Bytes 1000 to 2000, of which
  // 1480 to 2000 are kept, shrink to 1000 bytes and then lose 480 at the head.
  Data.Truncate(KeptEnd - Start);
  Data.TrimHead(KeptStart - Start);
  Start = KeptStart;
}

bool IP4_REASSEMBLY_ENTRY::Matches(const IP4_HEADER& Other) const {
  return Header.Identification == Other.Identification && Header.Source == Other.Source &&
         Header.Destination == Other.Destination && Header.Protocol == Other.Protocol;
}

Result<> IP4_REASSEMBLY_ENTRY::Add(const IP4_RECEIVED_PACKET& Fragment) {
  auto Piece = TRY(Make<PIECE>());
  Piece->Start = Fragment.Header.FragmentStart();
  Piece->Data = TRY(DuplicatePacketBuffer(Fragment.Data.Data()));
  // Taken before any trimming, so bytes that are cut off later still count as memory.
  Piece->Cost = sizeof(PIECE) + Piece->Data.size();

  // A queued piece with the same Start counts as Previous. If 0 to 1480 and 2960 to 4000 are
  // queued, a new piece of 1000 to 3200 is cut to 1480 to 2960.
  PIECE* Following = Pieces.FindIf([&](const PIECE& Queued) { return Queued.Start > Piece->Start; });
  PIECE* Previous = Following ? Pieces.Before(*Following) : Pieces.Last();
  if (Previous && Previous->End() > Piece->Start) {
    if (Previous->End() >= Piece->End()) return {};
    Piece->TrimFragmentOverlap(Previous->End(), Piece->End());
  }

  while (Following && Following->End() <= Piece->End()) {
    // Following moves on before the piece it pointed to is destroyed.
    PIECE& Covered = *std::exchange(Following, Pieces.After(*Following));
    CurrentLength -= Covered.Data.size();
    Cost -= Covered.Cost;
    Pieces.Remove(Covered);
  }
  if (Following && Following->Start < Piece->End()) {
    // Once its head is cut, the new piece may begin where the next one does and end within it, so
    // it adds nothing.
    if (Following->Start == Piece->Start) return {};
    Piece->TrimFragmentOverlap(Piece->Start, Following->Start);
  }

  CurrentLength += Piece->Data.size();
  Cost += Piece->Cost;
  // The entry may have been made from another fragment, but the joined datagram takes its header
  // and cast type from the first.
  if (Piece->Start == 0) {
    Header = Fragment.Header;
    CastType = Fragment.CastType;
  }
  if (!Fragment.Header.HasMoreFragments() && TotalLength == 0) TotalLength = Piece->End();
  if (Following) {
    Pieces.InsertBefore(*Following, std::move(Piece));
  } else {
    Pieces.Append(std::move(Piece));
  }
  return {};
}

Result<IP4_RECEIVED_PACKET> IP4_REASSEMBLY_ENTRY::Join() const {
  // The lengths add up and nothing overlaps, so there is a hole only if something lies beyond the end.
  if (Pieces.Last()->End() != TotalLength) return EFI_INVALID_PARAMETER;
  if (Header.Length() + TotalLength > MaxDatagramLength) return EFI_INVALID_PARAMETER;

  auto Whole = TRY(AllocatePacketBuffer(TotalLength));
  for (const PIECE& Piece : Pieces) CopyBytes(Whole.Data().subspan(Piece.Start), Piece.Data.Data());

  // The first fragment's header, as if the datagram had come whole.
  IP4_HEADER Joined = Header;
  Joined.Fragment = 0;
  return IP4_RECEIVED_PACKET{Joined.SealedFor(TotalLength), std::move(Whole), CastType};
}

Result<IP4_RECEIVED_PACKET> ReassemblyTable::Reassemble(const IP4_RECEIVED_PACKET& Fragment) {
  const IP4_HEADER& Header = Fragment.Header;
  if (Header.ForbidsFragmenting()) return EFI_INVALID_PARAMETER;
  // Offsets count in fragment units, so after any other length no fragment could begin where this
  // one ends.
  if (Header.HasMoreFragments() && Fragment.Data.size() % FragmentUnit != 0) return EFI_INVALID_PARAMETER;

  auto* Entry = Entries.FindIf([&](const auto& Waiting) { return Waiting.Matches(Header); });
  if (!Entry) Entry = &Entries.Append(TRY(Make<IP4_REASSEMBLY_ENTRY>(Header)));
  Ignore(Entry->Add(Fragment));  // without memory the fragment is lost, as it might have been on the wire
  // The entry leaves the table whether Join succeeds or not.
  if (Entry->IsFull()) return Entries.Remove(*Entry)->Join();

  KeepWithinBounds();
  return EFI_NOT_READY;
}

void ReassemblyTable::KeepWithinBounds() {
  size_t Datagrams = Entries.Count();
  size_t Memory = 0;
  for (const auto& Entry : Entries) Memory += Entry.Cost;
  // New entries are appended, so the first is the oldest. An entry that exceeds the memory limit
  // by itself goes too, even if it has just received a fragment.
  for (; Datagrams > MaxDatagrams || Memory > MaxMemory; --Datagrams) Memory -= Entries.Remove(*Entries.First())->Cost;
}

void ReassemblyTable::Age() {
  for (auto& Entry : Entries)
    if (--Entry.Life == 0) Entries.Remove(Entry);
}
