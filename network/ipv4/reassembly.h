// Puts fragments together again (RFC 791, 3.2). Any peer can leave datagrams unfinished, so there is a bound on how
// many wait and on the memory that they hold; the oldest gives way.
#pragma once

#include "network/ipv4/header.h"
#include "platform/base/list.h"

// One unfinished datagram.
struct IP4_REASSEMBLY_ENTRY : ListNode<> {
  struct PIECE : ListNode<> {
    size_t Start = 0;
    PacketBuffer Data;  // a copy, so that a few bytes cannot hold on to a whole buffer of the link's
    size_t Cost = 0;

    size_t End() const { return Start + Data.size(); }

    // Keeps only the bytes between these two offsets in the datagram.
    void TrimFragmentOverlap(size_t KeptStart, size_t KeptEnd);
  };

  static constexpr uint32_t LifeInTicks = 120;

  explicit IP4_REASSEMBLY_ENTRY(const IP4_HEADER& Header) : Header(Header) {}

  bool Matches(const IP4_HEADER& Other) const;
  Result<> Add(const IP4_RECEIVED_PACKET& Fragment);
  bool IsFull() const { return TotalLength != 0 && CurrentLength >= TotalLength; }
  Result<IP4_RECEIVED_PACKET> Join() const;

  IP4_HEADER Header;  // the first fragment's, once that has come
  CAST_TYPE CastType = CAST_TYPE::NotOurs;
  OwningList<PIECE> Pieces;  // in order; no two overlap
  size_t TotalLength = 0;    // known when the last fragment has come
  size_t CurrentLength = 0;
  size_t Cost = 0;  // the memory that the pieces take
  uint32_t Life = LifeInTicks;
};

class ReassemblyTable {
 public:
  static constexpr size_t MaxDatagrams = 64;
  static constexpr size_t MaxMemory = 1024 * 1024;  // the largest datagram fits, in the smallest fragments

  // The whole datagram, if this fragment completes it. An error says that the fragment was kept, or dropped.
  Result<IP4_RECEIVED_PACKET> Reassemble(const IP4_RECEIVED_PACKET& Fragment);

  // One tick passes.
  void Age();

  void ClearReassemblyTable() { Entries.Clear(); }

 private:
  void KeepWithinBounds();

  OwningList<IP4_REASSEMBLY_ENTRY> Entries;  // the oldest first
};
