// The IPv4 header and its options (RFC 791, 3.1).
#pragma once

#include "network/common/address.h"
#include "network/common/packet.h"

inline constexpr uint8_t Ip4Version = 4;
inline constexpr size_t MinHeaderLength = 20;
inline constexpr size_t MaxOptionsLength = 40;
inline constexpr size_t MaxDatagramLength = 0xFFFF;  // with its header
inline constexpr size_t HeaderWordSize = 4;
inline constexpr size_t FragmentUnit = INTERNET_HEADER::OffsetUnit;

// With the addresses as numbers, which is how the driver reckons with them.
struct [[gnu::packed]] IP4_FIXED_HEADER {
  uint8_t HeaderWords : 4 = MinHeaderLength / HeaderWordSize;
  uint8_t Version : 4 = Ip4Version;
  uint8_t TypeOfService = 0;
  BigEndian<uint16_t> TotalLength;
  BigEndian<uint16_t> Identification;
  BigEndian<uint16_t> Fragment;
  uint8_t TimeToLive = 0;
  uint8_t Protocol = 0;
  uint16_t Checksum = 0;
  BigEndian<uint32_t> Source;
  BigEndian<uint32_t> Destination;

  size_t Length() const { return HeaderWords * HeaderWordSize; }
  size_t FragmentStart() const { return (Fragment & INTERNET_HEADER::OffsetMask) * FragmentUnit; }
  bool HasMoreFragments() const { return Fragment & INTERNET_HEADER::MoreFragments; }
  bool ForbidsFragmenting() const { return Fragment & INTERNET_HEADER::DontFragment; }
};
static_assert(sizeof(IP4_FIXED_HEADER) == MinHeaderLength);

// A header as it is on the wire, with room for the longest options. Its length is never below MinHeaderLength.
struct [[gnu::packed]] IP4_HEADER : IP4_FIXED_HEADER {
  // The header at the front of some bytes, if its length is sound and all of it is there. Nothing else is checked.
  static Result<IP4_HEADER> Read(ByteView Packet);

  ByteView Wire() const { return BytesAt(this, Length()); }
  ByteView Options() const { return Wire().subspan(MinHeaderLength); }

  // Takes at most MaxOptionsLength bytes, and pads them with zeros to whole words.
  void SetOptions(ByteView NewOptions);

  // This header as it goes in front of DataLength bytes: with the options that belong in its fragment, its total
  // length and its checksum.
  IP4_HEADER SealedFor(size_t DataLength) const;

  uint8_t OptionSpace[MaxOptionsLength]{};
};
static_assert(sizeof(IP4_HEADER) == MinHeaderLength + MaxOptionsLength);

enum class DIRECTION { Inbound, Outbound };

// Whether an option list is well formed. We forward nothing, so a source route must be used up when it arrives, and
// untouched when it leaves.
bool CheckIpv4Options(ByteView Options, DIRECTION Direction);

// Whom a received datagram addresses, seen from this host or from one of its interfaces.
enum class CAST_TYPE { NotOurs, Promiscuous, LocalHost, Multicast, LocalBroadcast, SubnetBroadcast };

struct IP4_RECEIVED_PACKET {
  IP4_HEADER Header;
  PacketBuffer Data;  // what follows the header
  CAST_TYPE CastType = CAST_TYPE::NotOurs;
  EFI_STATUS Status = EFI_SUCCESS;  // EFI_ICMP_ERROR for an ICMP error message
};
