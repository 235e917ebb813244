// What becomes of each kind of ICMP message.
#include "network/ipv4/icmp.h"

#include "network/ipv4/input.h"
#include "network/ipv4/output.h"
#include "network/ipv4/service.h"

namespace {

enum ICMP_TYPE : uint8_t {
  EchoReply = 0,
  DestinationUnreachable = 3,
  SourceQuench = 4,
  Redirect = 5,
  EchoRequest = 8,
  TimeExceeded = 11,
  ParameterProblem = 12,
  Timestamp = 13,
  InformationRequest = 15,
  InformationReply = 16,
};

enum class ICMP_CLASS { Invalid, Error, Query };

constexpr ICMP_CLASS ClassOf(uint8_t Type) {
  switch (Type) {
    case DestinationUnreachable:
    case SourceQuench:
    case Redirect:
    case TimeExceeded:
    case ParameterProblem: return ICMP_CLASS::Error;
    case EchoReply:
    case EchoRequest:
    case Timestamp:
    case InformationRequest:
    case InformationReply: return ICMP_CLASS::Query;
    default: return ICMP_CLASS::Invalid;
  }
}

// clang-format off
constexpr EFI_IP4_ICMP_TYPE SupportedTypes[] = {
    {EchoReply, 0},
    {DestinationUnreachable, 0}, {DestinationUnreachable, 1}, {DestinationUnreachable, 2}, {DestinationUnreachable, 3},
    {DestinationUnreachable, 4}, {DestinationUnreachable, 5}, {DestinationUnreachable, 6}, {DestinationUnreachable, 7},
    {DestinationUnreachable, 8}, {DestinationUnreachable, 9}, {DestinationUnreachable, 10},
    {DestinationUnreachable, 11}, {DestinationUnreachable, 12},
    {SourceQuench, 0},
    {Redirect, 0}, {Redirect, 1}, {Redirect, 2}, {Redirect, 3},
    {EchoRequest, 0},
    {TimeExceeded, 0}, {TimeExceeded, 1},
    {ParameterProblem, 0},
};
// clang-format on

struct [[gnu::packed]] ICMP_HEADER {
  uint8_t Type;
  uint8_t Code;
  uint16_t Checksum;
  BigEndian<uint32_t> Parameter;  // a redirect's gateway; an echo's identifier and sequence number
};
static_assert(sizeof(ICMP_HEADER) == 8);

struct [[gnu::packed]] ICMP_ERROR {
  ICMP_HEADER Icmp;
  IP4_FIXED_HEADER Offender;
};
static_assert(sizeof(ICMP_ERROR) == 28);

constexpr uint8_t ReplyTimeToLive = 64;

Result<> AnswerEcho(Ip4Service& Service, const IP4_RECEIVED_PACKET& Request, const ICMP_HEADER& Asked) {
  auto Reply = TRY(DuplicatePacketBuffer(Request.Data.Data()));
  ICMP_HEADER Answer{.Type = EchoReply, .Parameter = Asked.Parameter};
  CopyBytes(Reply.Data(), BytesOf(Answer));
  Answer.Checksum = InternetChecksum(Reply.Data());
  CopyBytes(Reply.Data(), BytesOf(Answer));

  IP4_HEADER Header{
      {.TimeToLive = ReplyTimeToLive, .Protocol = INTERNET_HEADER::Icmp, .Destination = Request.Header.Source}};
  return SendOwnPacket(Service, Header, std::move(Reply));
}

// Only the gateway that a destination uses now may name a better one.
Result<> FollowRedirect(Ip4Service& Service, uint32_t Sender, const ICMP_ERROR& Message) {
  uint32_t Source = Message.Offender.Source;
  uint32_t Gateway = Message.Icmp.Parameter;
  Ip4Interface* Interface = Service.FindInterfaceByAddress(Source);
  if (!Interface || !Interface->IsInSubnet(Gateway)) return EFI_INVALID_PARAMETER;
  for (Ip4Instance& Instance : Service.Children)
    if (Instance.Uses(*Interface)) Instance.OwnRoutes().Redirect(Message.Offender.Destination, Source, Sender, Gateway);
  return {};
}

}  // namespace

Result<> ReceiveIcmp(Ip4Service& Service, IP4_RECEIVED_PACKET Packet) {
  ByteView Message = Packet.Data.Data();
  auto Icmp = TRY(ReadAt<ICMP_HEADER>(Message));
  if (Icmp.Checksum != 0 && !IsChecksumIntact(Message)) return EFI_CRC_ERROR;

  ICMP_CLASS Class = ClassOf(Icmp.Type);
  if (Class == ICMP_CLASS::Invalid) return EFI_UNSUPPORTED;
  if (Icmp.Type == EchoRequest) return AnswerEcho(Service, Packet, Icmp);
  if (Class == ICMP_CLASS::Error) {
    auto Error = TRY(ReadAt<ICMP_ERROR>(Message));
    if (Icmp.Type == Redirect) return FollowRedirect(Service, Packet.Header.Source, Error);
    Packet.Status = EFI_ICMP_ERROR;
  }
  return DistributeToInstances(Service, std::move(Packet));
}

std::optional<uint8_t> FindProtocolInIcmpError(ByteView Message) {
  auto Error = ReadAt<ICMP_ERROR>(Message);
  if (!Error || ClassOf(Error->Icmp.Type) != ICMP_CLASS::Error) return std::nullopt;
  return Error->Offender.Protocol;
}

std::span<const EFI_IP4_ICMP_TYPE> SupportedIcmpTypes() { return SupportedTypes; }
