#include "platform/base/internet.h"

namespace {

constexpr uint8_t InternetVersion = 4;

struct [[gnu::packed]] PSEUDO_HEADER {
  EFI_IPv4_ADDRESS Source;
  EFI_IPv4_ADDRESS Destination;
  BigEndian<uint16_t> Protocol;
  BigEndian<uint16_t> Length;
};

// The sum does not depend on byte order or word size (RFC 1071, 2), so it takes 32 bits at a time and folds last.
uint64_t SumWords(ByteView Data) {
  const uint8_t* Start = Data.data();
  size_t WholeWords = Data.size() / sizeof(uint32_t);
  uint64_t Sum = 0;
  for (size_t Index = 0; Index < WholeWords; ++Index) {
    uint32_t Word;
    __builtin_memcpy(&Word, Start + Index * sizeof Word, sizeof Word);
    Sum += Word;
  }
  for (size_t Index = WholeWords * sizeof(uint32_t); Index < Data.size(); ++Index)
    Sum += Start[Index] << (Index % 2 * 8);
  return Sum;
}

uint16_t FoldAndInvert(uint64_t Sum) {
  while (Sum > UINT16_MAX) Sum = (Sum & UINT16_MAX) + (Sum >> 16);
  return static_cast<uint16_t>(~Sum);
}

}  // namespace

uint16_t InternetChecksum(ByteView Data) { return FoldAndInvert(SumWords(Data)); }

uint16_t TransportChecksum(EFI_IPv4_ADDRESS Source, EFI_IPv4_ADDRESS Destination, uint8_t Protocol, ByteView Segment) {
  PSEUDO_HEADER Addresses{Source, Destination, Protocol, static_cast<uint16_t>(Segment.size())};
  return FoldAndInvert(SumWords(BytesOf(Addresses)) + SumWords(Segment));
}

void INTERNET_HEADER::Finish(size_t DataLength) {
  TotalLength = static_cast<uint16_t>(sizeof *this + DataLength);
  Checksum = 0;
  Checksum = InternetChecksum(BytesOf(*this));
}

Result<INTERNET_DATAGRAM> INTERNET_DATAGRAM::Parse(ByteView Packet) {
  auto Header = ReadAt<INTERNET_HEADER>(Packet);
  if (!Header || Header->VersionAndLength >> 4 != InternetVersion) return EFI_PROTOCOL_ERROR;
  size_t HeaderLength = Header->Length();
  size_t TotalLength = Header->TotalLength;
  if (HeaderLength < sizeof *Header || HeaderLength > TotalLength || TotalLength > Packet.size())
    return EFI_PROTOCOL_ERROR;
  if (InternetChecksum(Packet.first(HeaderLength)) != 0) return EFI_PROTOCOL_ERROR;
  return INTERNET_DATAGRAM{*Header, Packet.subspan(HeaderLength, TotalLength - HeaderLength)};
}
