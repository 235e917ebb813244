// Building and parsing frames.
#include "firmware/host/network/frames.h"

#include <algorithm>
#include <bit>

Result<PARSED_FRAME> PARSED_FRAME::Parse(ByteView Data) {
  ByteReader Reader{Data};
  PARSED_FRAME Parsed{TRY(Reader.Read<ETHERNET_HEADER>()), {}, {}};
  if (Parsed.Header.Type == ETHERNET_HEADER::Vlan) {
    auto Tag = TRY(Reader.Read<VLAN_TAG>());
    Parsed.Tag = Tag.Control;
    Parsed.Header.Type = Tag.Type;
  }
  Parsed.Payload = Reader.Rest();
  return Parsed;
}

std::optional<ARP_PACKET> PARSED_FRAME::Arp() const {
  if (Header.Type != ETHERNET_HEADER::Arp) return {};
  auto Packet = ReadAt<ARP_PACKET>(Payload);
  return Packet && Packet->IsIpv4OverEthernet() ? std::optional{*Packet} : std::nullopt;
}

std::optional<INTERNET_DATAGRAM> PARSED_FRAME::Datagram() const {
  if (Header.Type != ETHERNET_HEADER::Ipv4) return {};
  auto Parsed = INTERNET_DATAGRAM::Parse(Payload);
  return Parsed ? std::optional{*Parsed} : std::nullopt;
}

Frame JoinBytes(std::initializer_list<ByteView> Pieces) {
  Frame Joined;
  for (ByteView Piece : Pieces) Joined.insert(Joined.end(), Piece.begin(), Piece.end());
  return Joined;
}

Frame WithTag(ByteView Untagged, uint16_t Tag) {
  auto Header = ReadAt<ETHERNET_HEADER>(Untagged).value();
  VLAN_TAG Inserted{Tag, Header.Type};
  Header.Type = ETHERNET_HEADER::Vlan;
  return JoinBytes({BytesOf(Header), BytesOf(Inserted), Untagged.subspan(sizeof Header)});
}

Frame ArpFrame(ARP_PACKET::OPERATION Operation, NETWORK_STATION From, NETWORK_STATION To) {
  bool Asks = Operation == ARP_PACKET::Request;
  ETHERNET_HEADER Header{Asks ? EthernetBroadcast : To.Mac, From.Mac, ETHERNET_HEADER::Arp};
  ARP_PACKET Packet{.Operation = Operation,
                    .SenderMac = From.Mac,
                    .SenderAddress = From.Address,
                    .TargetMac = Asks ? ETHERNET_ADDRESS{} : To.Mac,
                    .TargetAddress = To.Address};
  return JoinBytes({BytesOf(Header), BytesOf(Packet)});
}

uint16_t WireChecksum(ByteView Data) {
  // Big-endian pairs of bytes, and an odd last byte paired with a zero.
  uint32_t Sum = 0;
  for (size_t Index = 0; Index < Data.size(); Index += 2)
    Sum += Data[Index] << 8 | (Index + 1 < Data.size() ? Data[Index + 1] : 0);
  while (Sum > UINT16_MAX) Sum = (Sum & UINT16_MAX) + (Sum >> 16);
  return std::bit_cast<uint16_t>(BigEndian<uint16_t>(static_cast<uint16_t>(~Sum)));
}

Frame DatagramFrame(NETWORK_STATION From, NETWORK_STATION To, INTERNET_HEADER Header, ByteView Data) {
  Header.VersionAndLength = INTERNET_HEADER{}.VersionAndLength;
  Header.Source = From.Address;
  Header.Destination = To.Address;
  Header.TotalLength = static_cast<uint16_t>(sizeof Header + Data.size());
  Header.Checksum = 0;
  Header.Checksum = WireChecksum(BytesOf(Header));
  return JoinBytes({BytesOf(ETHERNET_HEADER{To.Mac, From.Mac, ETHERNET_HEADER::Ipv4}), BytesOf(Header), Data});
}

std::vector<Frame> FragmentFrames(NETWORK_STATION From, NETWORK_STATION To, INTERNET_HEADER Header, ByteView Data) {
  constexpr size_t FragmentSize = EthernetMtu - sizeof Header;
  if (Data.size() <= FragmentSize) return {DatagramFrame(From, To, Header, Data)};
  std::vector<Frame> Fragments;
  for (size_t Offset = 0; Offset < Data.size(); Offset += FragmentSize) {
    size_t Length = std::min(FragmentSize, Data.size() - Offset);
    uint16_t More = Offset + Length < Data.size() ? INTERNET_HEADER::MoreFragments : 0;
    Header.Fragmentation = static_cast<uint16_t>(More | Offset / INTERNET_HEADER::OffsetUnit);
    Fragments.push_back(DatagramFrame(From, To, Header, Data.subspan(Offset, Length)));
  }
  return Fragments;
}

Frame EchoMessage(ECHO_HEADER Header, ByteView Data) {
  Header.Checksum = 0;
  Header.Checksum = WireChecksum(JoinBytes({BytesOf(Header), Data}));
  return JoinBytes({BytesOf(Header), Data});
}

Frame UdpFrame(NETWORK_STATION From, uint16_t FromPort, NETWORK_STATION To, uint16_t ToPort, ByteView Data) {
  UDP_HEADER Header{FromPort, ToPort, static_cast<uint16_t>(sizeof Header + Data.size())};
  const uint8_t Protocol[] = {0, INTERNET_HEADER::Udp};  // and the length, in the pseudo-header (RFC 768)
  Header.Checksum = WireChecksum(
      JoinBytes({BytesOf(From.Address), BytesOf(To.Address), Protocol, BytesOf(Header.Length), BytesOf(Header), Data}));
  if (Header.Checksum == 0) Header.Checksum = 0xFFFF;  // 0 would say that there is none
  return DatagramFrame(From, To, {.Protocol = INTERNET_HEADER::Udp}, JoinBytes({BytesOf(Header), Data}));
}
