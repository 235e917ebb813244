// The simulated neighbour's answers to ARP, ping and DHCP.
#include "firmware/host/network/simulated_wire.h"

#include "platform/uefi/dhcp4.h"

namespace {

// Plays the neighbour within the card's own call: Send records the frame, shows it to OnSend,
// parses it and lets each enabled answer look at it. Replies go through Answer to Inject, so they
// are delivered before Send returns. Pings pass through Fragments first, which keeps pieces from
// one Send to the next; a DHCP question is read from a single frame.
constexpr BigEndian<uint32_t> LeaseSeconds = 24 * 60 * 60;

struct DHCP_QUESTION {
  EFI_DHCP4_HEADER Header;
  uint8_t Type;
};

// Any failed read ends the function, so the option loop stops at the message type or where the
// bytes run out.
Result<DHCP_QUESTION> ReadDhcpQuestion(ByteView Datagram) {
  ByteReader Reader{Datagram};
  if (TRY(Reader.Read<UDP_HEADER>()).DestinationPort != Dhcp::ServerPort) return EFI_NOT_FOUND;
  auto Header = TRY(Reader.Read<EFI_DHCP4_HEADER>());
  if (TRY(Reader.Read<uint32_t>()) != Dhcp::MagicCookie) return EFI_NOT_FOUND;
  for (;;) {
    auto Code = TRY(Reader.Read<uint8_t>());
    auto Value = TRY(Reader.Take(TRY(Reader.Read<uint8_t>())));
    if (Code == Dhcp::MessageType) return DHCP_QUESTION{Header, TRY(ReadAt<uint8_t>(Value))};
  }
}

// An option is a code byte, a length byte and the value as it lies in memory, so numbers must
// already be big-endian.
Frame DhcpOption(Dhcp::OPTION Code, const PlainData auto& Value) {
  const uint8_t Head[] = {Code, sizeof Value};
  return JoinBytes({Head, BytesOf(Value)});
}

}  // namespace

void SimulatedWire::Send(ByteView Data) {
  if (Records) Sent.emplace_back(Data.begin(), Data.end());
  if (OnSend) OnSend(Data);

  auto Question = PARSED_FRAME::Parse(Data);
  if (!Question || !(Question->Header.Destination == Peer.Mac || Question->Header.Destination.IsGroup())) return;
  if (AnswersArp) AnswerArp(*Question);
  auto Datagram = Question->Datagram();
  if (!Datagram) return;
  if (AnswersPing && Datagram->Header.Protocol == INTERNET_HEADER::Icmp) AnswerPing(*Question, *Datagram);
  if (AnswersDhcp && Datagram->Header.Protocol == INTERNET_HEADER::Udp) AnswerDhcp(*Question, Datagram->Data);
}

void SimulatedWire::Answer(const PARSED_FRAME& Question, ByteView Reply) const {
  if (Question.Tag) return Inject(WithTag(Reply, *Question.Tag));
  Inject(Reply);
}

void SimulatedWire::AnswerArp(const PARSED_FRAME& Question) const {
  auto Packet = Question.Arp();
  if (Packet && Packet->Operation == ARP_PACKET::Request && Packet->TargetAddress == Peer.Address)
    Answer(Question, ArpFrame(ARP_PACKET::Reply, Peer, {Packet->SenderMac, Packet->SenderAddress}));
}

void SimulatedWire::AnswerPing(const PARSED_FRAME& Question, INTERNET_DATAGRAM Datagram) {
  auto Message = Fragments.Add(Datagram);
  // Summed over a whole intact message, its own checksum field included, the checksum is zero.
  if (!Message || WireChecksum(*Message) != 0) return;
  ByteReader Reader{*Message};
  auto Echo = Reader.Read<ECHO_HEADER>();
  if (!Echo || Echo->Type != ECHO_HEADER::Request) return;

  Echo->Type = ECHO_HEADER::Reply;
  // The reply comes from whatever address was pinged, not from Peer.Address.
  NETWORK_STATION From{Peer.Mac, Datagram.Header.Destination};
  NETWORK_STATION To{Question.Header.Source, Datagram.Header.Source};
  INTERNET_HEADER Header{.Identification = Datagram.Header.Identification, .Protocol = INTERNET_HEADER::Icmp};
  for (const Frame& Fragment : FragmentFrames(From, To, Header, EchoMessage(*Echo, Reader.Rest())))
    Answer(Question, Fragment);
}

void SimulatedWire::AnswerDhcp(const PARSED_FRAME& Question, ByteView Datagram) {
  auto Asked = ReadDhcpQuestion(Datagram);
  if (!Asked || (Asked->Type != Dhcp::Discover && Asked->Type != Dhcp::Request)) return;
  // The rest of the client's header goes back unchanged, so the client finds its own transaction
  // number in the reply.
  Asked->Header.OpCode = Dhcp::BootReply;
  Asked->Header.YourAddr = LeasedAddress;
  Dhcp::MESSAGE_TYPE Type = Asked->Type == Dhcp::Discover ? Dhcp::Offer : Dhcp::Ack;
  // With DhcpRefusals at 2, two requests get a Nak and the third an Ack; a Discover uses up none.
  if (Type == Dhcp::Ack && DhcpRefusals != 0) {
    --DhcpRefusals;
    Type = Dhcp::Nak;
  }
  Frame Reply = JoinBytes({
      BytesOf(Asked->Header),
      BytesOf(Dhcp::MagicCookie),
      DhcpOption(Dhcp::MessageType, Type),
      DhcpOption(Dhcp::ServerIdentifier, Peer.Address),
      DhcpOption(Dhcp::LeaseTime, LeaseSeconds),
      DhcpOption(Dhcp::SubnetMask, StationMask),
      DhcpOption(Dhcp::Router, Peer.Address),
      DhcpOption(Dhcp::DnsServers, NameServerAddress),
      MoreDhcpOptions,
      BytesOf(Dhcp::End),
  });
  // Sent to everybody, as the client may have no address yet.
  Answer(Question, UdpFrame(Peer, Dhcp::ServerPort, {EthernetBroadcast, InternetBroadcast}, Dhcp::ClientPort, Reply));
}
