// Parsing a TCP segment and its options.
#include "firmware/services/network/tcp/segment.h"

Result<TCP_SEGMENT> TCP_SEGMENT::Parse(ByteView Packet) {
  ByteReader Reader{Packet};
  auto Header = TRY(Reader.Read<TCP_HEADER>());
  if (Header.Length() < sizeof Header) return EFI_PROTOCOL_ERROR;
  auto Options = TRY(Reader.Take(Header.Length() - sizeof Header));
  return TCP_SEGMENT{Header, Options, Reader.Rest()};
}

Result<ByteView> TCP_SEGMENT::FindOption(TCP_HEADER::OPTION Kind) const {
  constexpr size_t KindAndLength = 2;
  ByteReader Reader{Options};
  for (;;) {
    auto Found = TRY(Reader.Read<uint8_t>());
    if (Found == TCP_HEADER::EndOfOptions) return EFI_NOT_FOUND;
    if (Found == TCP_HEADER::NoOperation) continue;
    size_t Length = TRY(Reader.Read<uint8_t>());
    if (Length < KindAndLength) return EFI_PROTOCOL_ERROR;
    auto Value = TRY(Reader.Take(Length - KindAndLength));
    if (Found == Kind) return Value;
  }
}
