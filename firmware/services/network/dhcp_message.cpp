// Composing, parsing and broadcasting DHCP messages.
#include "firmware/services/network/dhcp_message.h"

namespace {

using OptionList = Vector<EFI_DHCP4_PACKET_OPTION*>;

constexpr size_t ContentOffset = offsetof(EFI_DHCP4_PACKET, Dhcp4);
constexpr size_t FixedLength = sizeof(EFI_DHCP4_HEADER) + sizeof Dhcp::MagicCookie;
constexpr size_t ValueOffset = offsetof(EFI_DHCP4_PACKET_OPTION, Data);

// Relays drop a message shorter than BOOTP's, whose options took this room (RFC 1542, 2.1).
constexpr uint8_t BootpOptions[60] = {};

enum OVERLOAD : uint8_t { InFileName = 1, InServerName = 2 };

Result<> AppendOptions(OptionList& Found, ByteSpan Area) {
  ByteReader Reader{Area};
  while (!Reader.AtEnd()) {
    uint8_t* Start = Area.data() + Reader.Offset();
    auto Code = TRY(Reader.Read<uint8_t>());
    if (Code == Dhcp::End) break;
    if (Code == Dhcp::Pad) continue;
    auto Length = Reader.Read<uint8_t>();
    if (!Length || !Reader.Skip(*Length)) return EFI_INVALID_PARAMETER;
    TRY(Found.Append(reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(Start)));
  }
  return {};
}

ByteView FindValue(const OptionList& Options, Dhcp::OPTION Code) {
  auto* Found = Options.FindIf([&](const EFI_DHCP4_PACKET_OPTION* Each) { return Each->OpCode == Code; });
  return Found ? BytesOfOption(*Found).subspan(ValueOffset) : ByteView{};
}

}  // namespace

Result<OptionList> ListDhcpOptions(EFI_DHCP4_PACKET& Packet) {
  if (Packet.Length < FixedLength || Packet.Size < ContentOffset + Packet.Length ||
      Packet.Dhcp4.Magik != Dhcp::MagicCookie)
    return EFI_INVALID_PARAMETER;
  OptionList Found;
  TRY(AppendOptions(Found, WritableBytesAt(Packet.Dhcp4.Option, Packet.Length - FixedLength)));
  uint8_t Overload = OrEmpty(ReadAt<uint8_t>(FindValue(Found, Dhcp::Overload)));
  if (Overload & InFileName) TRY(AppendOptions(Found, WritableBytesOf(Packet.Dhcp4.Header.BootFileName)));
  if (Overload & InServerName) TRY(AppendOptions(Found, WritableBytesOf(Packet.Dhcp4.Header.ServerName)));
  return Found;
}

Result<DhcpMessage> DhcpMessage::FromPieces(std::initializer_list<ByteView> Pieces) {
  DhcpMessage Message;
  TRY(Message.Storage.Resize(ContentOffset));
  for (ByteView Piece : Pieces) TRY(Message.Storage.AppendAll(Piece));
  if (Message.Storage.size() < sizeof(EFI_DHCP4_PACKET)) return EFI_INVALID_PARAMETER;
  Message.Packet()->Size = static_cast<uint32_t>(Message.Storage.size());
  Message.Packet()->Length = static_cast<uint32_t>(Message.Content().size());
  Message.Options = TRY(ListDhcpOptions(*Message.Packet()));
  return Message;
}

Result<DhcpMessage> DhcpMessage::Compose(const EFI_DHCP4_HEADER& Header, ByteView Options) {
  size_t Length = Options.size() + sizeof Dhcp::End;
  ByteView Padding = Length < sizeof BootpOptions ? BytesOf(BootpOptions).subspan(Length) : ByteView{};
  return FromPieces({BytesOf(Header), BytesOf(Dhcp::MagicCookie), Options, BytesOf(Dhcp::End), Padding});
}

Result<DhcpMessage> DhcpMessage::FromFrame(const RECEIVED_FRAME& Frame) {
  if (Frame.Header.Type != ETHERNET_HEADER::Ipv4) return EFI_NOT_FOUND;
  auto [Ip, Data] = TRY(INTERNET_DATAGRAM::Parse(Frame.Payload));
  if (Ip.Protocol != INTERNET_HEADER::Udp || Ip.IsFragment()) return EFI_NOT_FOUND;
  auto Udp = TRY(ReadAt<UDP_HEADER>(Data));
  if (Udp.DestinationPort != Dhcp::ClientPort || Udp.Length < sizeof Udp) return EFI_NOT_FOUND;
  Data = TRY(SliceAt(Data, 0, Udp.Length));
  if (Udp.Checksum != 0 && TransportChecksum(Ip.Source, Ip.Destination, Ip.Protocol, Data) != 0) return EFI_CRC_ERROR;
  auto Message = TRY(FromPieces({Data.subspan(sizeof Udp)}));
  if (Message.Header().OpCode != Dhcp::BootReply) return EFI_NOT_FOUND;
  return Message;
}

Result<> DhcpMessage::Broadcast(const Link& Network) const {
  UDP_HEADER Udp{Dhcp::ClientPort, Dhcp::ServerPort, static_cast<uint16_t>(sizeof Udp + Content().size())};
  INTERNET_HEADER Ip{.Protocol = INTERNET_HEADER::Udp, .Destination = InternetBroadcast};
  Ip.Finish(Udp.Length);

  ByteWriter Frame = Network.BeginFrame({EthernetBroadcast, Network.Card.Address(), ETHERNET_HEADER::Ipv4});
  for (ByteView Piece : {BytesOf(Ip), BytesOf(Udp), Content()}) TRY(Frame.WriteBytes(Piece));
  ByteSpan Datagram = Frame.Written().last(Udp.Length);
  Udp.Checksum = TransportChecksum(Ip.Source, Ip.Destination, Ip.Protocol, Datagram);
  CopyBytes(Datagram, BytesOf(Udp));
  return Network.SendFrame(Frame);
}

ByteView DhcpMessage::OptionValue(Dhcp::OPTION Code) const { return FindValue(Options, Code); }
