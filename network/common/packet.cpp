// Packet buffers, and views of fragment tables.
#include "network/common/packet.h"

#include "platform/base/firmware.h"

PacketBuffer::~PacketBuffer() {
  FreePool(Block);
  if (Recycle) BootServices->SignalEvent(Recycle);
}

void PacketBuffer::Swap(PacketBuffer& Other) {
  std::swap(Window, Other.Window);
  std::swap(Block, Other.Block);
  std::swap(Recycle, Other.Recycle);
}

Result<PacketBuffer> AllocatePacketBuffer(size_t Size) {
  PacketBuffer Packet;
  if (Size != 0) Packet.Block = TRY(AllocatePool(Size));
  Packet.Window = WritableBytesAt(Packet.Block, Size);
  return Packet;
}

Result<PacketBuffer> DuplicatePacketBuffer(ByteView Source) {
  auto Packet = TRY(AllocatePacketBuffer(Source.size()));
  CopyBytes(Packet.Data(), Source);
  return Packet;
}

PacketBuffer PacketBuffer::Borrow(ByteSpan Lent, EFI_EVENT Recycle) {
  PacketBuffer Packet;
  Packet.Window = Lent;
  Packet.Recycle = Recycle;
  return Packet;
}

PacketView::PacketView(std::span<const PACKET_FRAGMENT> Table) : Table(Table) {
  for (const PACKET_FRAGMENT& Fragment : Table) Size += Fragment.FragmentLength;
}

PacketView PacketView::Slice(size_t Start, size_t Length) const {
  if (Start > Size) Start = Size;
  PacketView Part = *this;
  Part.Offset += Start;
  Part.Size = Length < Size - Start ? Length : Size - Start;
  return Part;
}

void PacketView::ForEachPiece(auto Visit) const {
  size_t ToSkip = Offset;
  size_t ToVisit = Size;
  for (const PACKET_FRAGMENT& Fragment : Table) {
    if (ToVisit == 0) return;
    if (ToSkip >= Fragment.FragmentLength) {
      ToSkip -= Fragment.FragmentLength;
      continue;
    }
    ByteView Piece = BytesAt(Fragment.FragmentBuffer, Fragment.FragmentLength).subspan(std::exchange(ToSkip, 0));
    if (Piece.size() > ToVisit) Piece = Piece.first(ToVisit);
    ToVisit -= Piece.size();
    Visit(Piece);
  }
}

size_t PacketView::CountFragments() const {
  size_t Count = 0;
  ForEachPiece([&](ByteView) { ++Count; });
  return Count;
}

void PacketView::ExportPacketFragments(std::span<PACKET_FRAGMENT> Exported) const {
  size_t Count = 0;
  ForEachPiece([&](ByteView Piece) { Exported[Count++] = FragmentOf(Piece); });
}

Result<PacketBuffer> PacketView::Duplicate() const {
  auto Copy = TRY(AllocatePacketBuffer(Size));
  size_t Copied = 0;
  ForEachPiece([&](ByteView Piece) { Copied += CopyBytes(Copy.Data().subspan(Copied), Piece); });
  return Copy;
}
