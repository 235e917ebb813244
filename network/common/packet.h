// Packets that travel without being copied. One that came in is a PacketBuffer, which keeps its bytes alive; one on
// its way out is a PacketView of the pieces in which its sender holds it.
#pragma once

#include "platform/base/internet.h"
#include "platform/uefi/ip4.h"

// The standard gives each network protocol a fragment record of its own, all of this shape.
using PACKET_FRAGMENT = EFI_IP4_FRAGMENT_DATA;

inline PACKET_FRAGMENT FragmentOf(ByteView Data) {
  return {static_cast<uint32_t>(Data.size()), const_cast<uint8_t*>(Data.data())};
}

// The bytes of a packet in one piece: a pool block of its own, or memory that another driver lent it.
class PacketBuffer {
 public:
  PacketBuffer() = default;
  PacketBuffer(PacketBuffer&& Other) { Swap(Other); }
  ~PacketBuffer();

  PacketBuffer& operator=(PacketBuffer Other) {
    Swap(Other);
    return *this;
  }

  // The lender's event, if it has one, is signalled when the packet goes.
  static PacketBuffer Borrow(ByteSpan Lent, EFI_EVENT Recycle);

  ByteSpan Data() const { return Window; }
  size_t size() const { return Window.size(); }

  // Neither takes off more than there is.
  void TrimHead(size_t Count) { Window = Window.subspan(Count < size() ? Count : size()); }
  void Truncate(size_t Size) { Window = Window.first(Size < size() ? Size : size()); }

 private:
  friend Result<PacketBuffer> AllocatePacketBuffer(size_t Size);

  void Swap(PacketBuffer& Other);

  ByteSpan Window;
  void* Block = nullptr;
  EFI_EVENT Recycle = nullptr;
};

// The bytes are not zeroed.
Result<PacketBuffer> AllocatePacketBuffer(size_t Size);
Result<PacketBuffer> DuplicatePacketBuffer(ByteView Source);

// A run of the bytes that a fragment table describes. It owns neither the table nor the bytes.
class PacketView {
 public:
  explicit PacketView(std::span<const PACKET_FRAGMENT> Table);

  size_t size() const { return Size; }

  // As much of that range as there is.
  PacketView Slice(size_t Start, size_t Length = SIZE_MAX) const;

  // The run as fragments that are not empty: how many it takes, and a table of at least that many to fill.
  size_t CountFragments() const;
  void ExportPacketFragments(std::span<PACKET_FRAGMENT> Exported) const;

  Result<PacketBuffer> Duplicate() const;

 private:
  void ForEachPiece(auto Visit) const;

  std::span<const PACKET_FRAGMENT> Table;
  size_t Offset = 0;
  size_t Size = 0;
};

// For a block that holds its own Internet checksum.
inline bool IsChecksumIntact(ByteView Block) { return InternetChecksum(Block) == 0; }
