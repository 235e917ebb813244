// Building Ethernet frames and taking them apart, for the wires and for those who script them.
#pragma once

#include <optional>

#include "firmware/host/network/wire.h"

struct NETWORK_STATION {
  ETHERNET_ADDRESS Mac;
  EFI_IPv4_ADDRESS Address;
};

// The two ends of libslirp's network, which the simulated wire borrows.
inline constexpr NETWORK_STATION CardStation{{0x52, 0x54, 0x00, 0x12, 0x34, 0x56}, {10, 0, 2, 15}};
inline constexpr NETWORK_STATION GatewayStation{{0x52, 0x55, 0x0A, 0x00, 0x02, 0x02}, {10, 0, 2, 2}};
inline constexpr EFI_IPv4_ADDRESS NameServerAddress{10, 0, 2, 3};
inline constexpr EFI_IPv4_ADDRESS StationMask{255, 255, 255, 0};

// RFC 792.
struct [[gnu::packed]] ECHO_HEADER {
  enum TYPE : uint8_t { Reply = 0, Request = 8 };

  uint8_t Type = Request;
  uint8_t Code = 0;
  uint16_t Checksum = 0;
  BigEndian<uint16_t> Identifier{};
  BigEndian<uint16_t> Sequence{};
};

// Its views lead into the frame that it was parsed from.
struct PARSED_FRAME {
  static Result<PARSED_FRAME> Parse(ByteView Data);

  // Nothing when the frame holds something else.
  std::optional<ARP_PACKET> Arp() const;
  std::optional<INTERNET_DATAGRAM> Datagram() const;

  ETHERNET_HEADER Header;       // with the type of the payload
  std::optional<uint16_t> Tag;  // priority and VLAN id
  ByteView Payload;
};

Frame JoinBytes(std::initializer_list<ByteView> Pieces);
Frame WithTag(ByteView Untagged, uint16_t Tag);
Frame ArpFrame(ARP_PACKET::OPERATION Operation, NETWORK_STATION From, NETWORK_STATION To);

// The header gives the protocol, the identification and so on; its addresses, length and checksum are set here.
Frame DatagramFrame(NETWORK_STATION From, NETWORK_STATION To, INTERNET_HEADER Header, ByteView Data);

// The same in fragments that fit Ethernet, first to last.
std::vector<Frame> FragmentFrames(NETWORK_STATION From, NETWORK_STATION To, INTERNET_HEADER Header, ByteView Data);

// The Internet checksum (RFC 1071) as it is stored in its field, for the frames that are made and checked here. It is
// written apart from the firmware's own, so that a fault in that one cannot hide in frames of the same making.
uint16_t WireChecksum(ByteView Data);

// These two set the checksums.
Frame EchoMessage(ECHO_HEADER Header, ByteView Data);
Frame UdpFrame(NETWORK_STATION From, uint16_t FromPort, NETWORK_STATION To, uint16_t ToPort, ByteView Data);
