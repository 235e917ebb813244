// Ethernet and the Internet protocols as they are on the wire, and their checksum.
#pragma once

#include "platform/base/bytes.h"

struct ETHERNET_ADDRESS {
  uint8_t Addr[6];

  static constexpr ETHERNET_ADDRESS From(const EFI_MAC_ADDRESS& Padded) {
    return {Padded.Addr[0], Padded.Addr[1], Padded.Addr[2], Padded.Addr[3], Padded.Addr[4], Padded.Addr[5]};
  }
  constexpr EFI_MAC_ADDRESS Padded() const { return {Addr[0], Addr[1], Addr[2], Addr[3], Addr[4], Addr[5]}; }
  constexpr bool IsGroup() const { return Addr[0] & 1; }  // multicast or broadcast
  bool operator==(const ETHERNET_ADDRESS&) const = default;
};

inline constexpr ETHERNET_ADDRESS EthernetBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr EFI_IPv4_ADDRESS InternetBroadcast{255, 255, 255, 255};
inline constexpr uint8_t EthernetHardwareType = 1;
inline constexpr uint32_t EthernetMtu = 1500;

struct [[gnu::packed]] ETHERNET_HEADER {
  enum TYPE : uint16_t { Ipv4 = 0x0800, Arp = 0x0806, Vlan = 0x8100 };

  ETHERNET_ADDRESS Destination;
  ETHERNET_ADDRESS Source;
  BigEndian<uint16_t> Type;
};
static_assert(sizeof(ETHERNET_HEADER) == 14);

// What follows an Ethernet header of the type Vlan (IEEE 802.1Q).
struct [[gnu::packed]] VLAN_TAG {
  static constexpr uint16_t IdMask = 0x0FFF;
  static constexpr int PriorityShift = 13;
  static constexpr uint16_t ControlOf(uint16_t Id, uint8_t Priority) {
    return static_cast<uint16_t>(Priority << PriorityShift | Id);
  }

  BigEndian<uint16_t> Control;
  BigEndian<uint16_t> Type;
};
static_assert(sizeof(VLAN_TAG) == 4);

// RFC 826, for IPv4 over Ethernet.
struct [[gnu::packed]] ARP_PACKET {
  enum OPERATION : uint16_t { Request = 1, Reply = 2 };

  constexpr bool IsIpv4OverEthernet() const {
    return HardwareType == EthernetHardwareType && ProtocolType == ETHERNET_HEADER::Ipv4 &&
           HardwareLength == sizeof SenderMac && ProtocolLength == sizeof SenderAddress;
  }

  BigEndian<uint16_t> HardwareType = EthernetHardwareType;
  BigEndian<uint16_t> ProtocolType = ETHERNET_HEADER::Ipv4;
  uint8_t HardwareLength = sizeof(ETHERNET_ADDRESS);
  uint8_t ProtocolLength = sizeof(EFI_IPv4_ADDRESS);
  BigEndian<uint16_t> Operation{};
  ETHERNET_ADDRESS SenderMac{};
  EFI_IPv4_ADDRESS SenderAddress{};
  ETHERNET_ADDRESS TargetMac{};
  EFI_IPv4_ADDRESS TargetAddress{};
};
static_assert(sizeof(ARP_PACKET) == 28);

// RFC 791, 3.1.
struct [[gnu::packed]] INTERNET_HEADER {
  enum PROTOCOL : uint8_t { Icmp = 1, Igmp = 2, Tcp = 6, Udp = 17 };
  static constexpr uint16_t DontFragment = 0x4000;
  static constexpr uint16_t MoreFragments = 0x2000;
  static constexpr uint16_t OffsetMask = 0x1FFF;
  static constexpr size_t OffsetUnit = 8;

  constexpr size_t Length() const { return (VersionAndLength & 0x0F) * sizeof(uint32_t); }
  constexpr size_t FragmentOffset() const { return (Fragmentation & OffsetMask) * OffsetUnit; }
  constexpr bool IsFragment() const { return Fragmentation & (MoreFragments | OffsetMask); }

  // Sets the length and the checksum of a header without options.
  void Finish(size_t DataLength);

  uint8_t VersionAndLength = 0x45;
  uint8_t TypeOfService = 0;
  BigEndian<uint16_t> TotalLength{};
  BigEndian<uint16_t> Identification{};
  BigEndian<uint16_t> Fragmentation{};
  uint8_t TimeToLive = 64;
  uint8_t Protocol = 0;
  uint16_t Checksum = 0;
  EFI_IPv4_ADDRESS Source{};
  EFI_IPv4_ADDRESS Destination{};
};
static_assert(sizeof(INTERNET_HEADER) == 20);

struct INTERNET_DATAGRAM {
  // EFI_PROTOCOL_ERROR when the version, a length or the checksum is wrong.
  static Result<INTERNET_DATAGRAM> Parse(ByteView Packet);

  INTERNET_HEADER Header;
  ByteView Data;  // without the header's options and the frame's padding
};

// RFC 768.
struct [[gnu::packed]] UDP_HEADER {
  BigEndian<uint16_t> SourcePort;
  BigEndian<uint16_t> DestinationPort;
  BigEndian<uint16_t> Length;
  uint16_t Checksum = 0;
};
static_assert(sizeof(UDP_HEADER) == 8);

// RFC 9293, 3.1.
struct [[gnu::packed]] TCP_HEADER {
  enum FLAG : uint8_t { Fin = 0x01, Syn = 0x02, Reset = 0x04, Push = 0x08, Ack = 0x10 };
  enum OPTION : uint8_t { EndOfOptions = 0, NoOperation = 1, MaximumSegmentSize = 2, WindowScale = 3 };

  constexpr size_t Length() const { return (DataOffset >> 4) * sizeof(uint32_t); }
  constexpr void SetLength(size_t Total) { DataOffset = static_cast<uint8_t>(Total / sizeof(uint32_t) << 4); }

  BigEndian<uint16_t> SourcePort{};
  BigEndian<uint16_t> DestinationPort{};
  BigEndian<uint32_t> Sequence{};
  BigEndian<uint32_t> Acknowledgment{};
  uint8_t DataOffset = 0x50;
  uint8_t Flags = 0;
  BigEndian<uint16_t> Window{};
  uint16_t Checksum = 0;
  BigEndian<uint16_t> UrgentPointer{};
};
static_assert(sizeof(TCP_HEADER) == 20);

// The value for a checksum field, to be stored as it is (RFC 1071); zero for data that hold their right checksum.
uint16_t InternetChecksum(ByteView Data);

// The same for a UDP datagram or a TCP segment, whose checksum also covers the addresses.
uint16_t TransportChecksum(EFI_IPv4_ADDRESS Source, EFI_IPv4_ADDRESS Destination, uint8_t Protocol, ByteView Segment);

// RFC 2131 and 2132.
namespace Dhcp {
inline constexpr uint16_t ServerPort = 67;
inline constexpr uint16_t ClientPort = 68;
inline constexpr uint32_t MagicCookie = std::byteswap(uint32_t{0x63825363});

enum OPERATION : uint8_t { BootRequest = 1, BootReply = 2 };
enum MESSAGE_TYPE : uint8_t { Discover = 1, Offer = 2, Request = 3, Ack = 5, Nak = 6 };
enum OPTION : uint8_t {
  Pad = 0,
  SubnetMask = 1,
  Router = 3,
  DnsServers = 6,
  RequestedAddress = 50,
  LeaseTime = 51,
  Overload = 52,
  MessageType = 53,
  ServerIdentifier = 54,
  ParameterRequest = 55,
  MaximumMessageSize = 57,
  End = 255,
};
}  // namespace Dhcp
