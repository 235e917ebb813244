// Reading and sealing IPv4 headers, and walking their options.
#include "network/ipv4/header.h"

namespace {

constexpr uint8_t EndOfOptions = 0;
constexpr uint8_t NoOperation = 1;
constexpr uint8_t RecordRoute = 7;
constexpr uint8_t LooseSourceRoute = 0x83;
constexpr uint8_t StrictSourceRoute = 0x89;
constexpr uint8_t CopiedToFragmentsBit = 0x80;

constexpr size_t OptionPrefixLength = 2;  // the type and the length
constexpr size_t RoutePrefixLength = 3;   // and a route's pointer

bool AtEndOfOptions(const ByteReader& Options) { return Options.AtEnd() || Options.Rest().front() == EndOfOptions; }

// The next option, whole.
Result<ByteView> TakeOption(ByteReader& Options) {
  if (TRY(Options.Peek<uint8_t>()) == NoOperation) return Options.Take(1);
  auto Length = TRY(ReadAt<uint8_t>(Options.Rest(), 1));
  if (Length < OptionPrefixLength) return EFI_INVALID_PARAMETER;
  return Options.Take(Length);
}

bool CheckRouteOption(ByteView Option, DIRECTION Direction) {
  constexpr size_t SlotSize = sizeof(EFI_IPv4_ADDRESS);
  if (Option.size() % SlotSize != RoutePrefixLength) return false;

  // The pointer counts from 1.
  constexpr size_t FirstSlot = RoutePrefixLength + 1;
  size_t PastLastSlot = Option.size() + 1;
  size_t Pointer = Option[RoutePrefixLength - 1];
  if (Option.front() == RecordRoute) return Pointer <= PastLastSlot && Pointer % SlotSize == 0;
  return Pointer == (Direction == DIRECTION::Inbound ? PastLastSlot : FirstSlot);
}

// The options that a fragment carries: all in the first, and in the others those marked for copying.
ByteView CollectFragmentOptions(ByteView Options, bool FirstFragment, ByteSpan Buffer) {
  ByteWriter Collected{Buffer};
  for (ByteReader Reader{Options}; !AtEndOfOptions(Reader);) {
    auto Option = TakeOption(Reader);
    if (!Option) break;  // a raw header's options are not checked
    uint8_t Type = Option->front();
    if (FirstFragment || Type == NoOperation || (Type & CopiedToFragmentsBit)) Ignore(Collected.WriteBytes(*Option));
  }
  return Collected.Written();
}

}  // namespace

Result<IP4_HEADER> IP4_HEADER::Read(ByteView Packet) {
  size_t Length = TRY(ReadAt<IP4_FIXED_HEADER>(Packet)).Length();
  if (Length < MinHeaderLength || Length > Packet.size()) return EFI_BAD_BUFFER_SIZE;
  IP4_HEADER Header;
  CopyBytes(WritableBytesOf(Header), Packet.first(Length));
  return Header;
}

void IP4_HEADER::SetOptions(ByteView NewOptions) {
  size_t Copied = CopyBytes(OptionSpace, NewOptions);
  for (; Copied % HeaderWordSize != 0; ++Copied) OptionSpace[Copied] = EndOfOptions;
  HeaderWords = static_cast<uint8_t>((MinHeaderLength + Copied) / HeaderWordSize);
}

IP4_HEADER IP4_HEADER::SealedFor(size_t DataLength) const {
  IP4_HEADER Sealed = *this;
  uint8_t Collected[MaxOptionsLength];
  Sealed.SetOptions(CollectFragmentOptions(Options(), FragmentStart() == 0, Collected));
  Sealed.Version = Ip4Version;
  Sealed.TotalLength = static_cast<uint16_t>(Sealed.Length() + DataLength);
  Sealed.Checksum = 0;
  Sealed.Checksum = InternetChecksum(Sealed.Wire());
  return Sealed;
}

bool CheckIpv4Options(ByteView Options, DIRECTION Direction) {
  for (ByteReader Reader{Options}; !AtEndOfOptions(Reader);) {
    auto Option = TakeOption(Reader);
    if (!Option) return false;
    uint8_t Type = Option->front();
    bool IsRoute = Type == RecordRoute || Type == LooseSourceRoute || Type == StrictSourceRoute;
    if (IsRoute && !CheckRouteOption(*Option, Direction)) return false;
  }
  return true;
}
