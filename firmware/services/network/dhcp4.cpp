// The way to a lease: discover, offer, request and acknowledgment, with their retries.
#include "firmware/services/network/dhcp4.h"

#include <algorithm>

#include "firmware/services/network/random.h"

namespace {

constexpr uint32_t DefaultSeconds[] = {4, 8, 16, 32};  // RFC 2131, 4.1
constexpr size_t MaxRefusals = 3;
constexpr size_t WaitStepMicroseconds = 2000;
constexpr uint16_t BroadcastFlag = std::byteswap(uint16_t{0x8000});

Result<Vector<uint32_t>> CopyTimeouts(uint32_t Count, const uint32_t* Seconds) {
  if (Count == 0) return Vector<uint32_t>::From(DefaultSeconds);
  if (!Seconds) return EFI_INVALID_PARAMETER;
  return Vector<uint32_t>::From({Seconds, Count});
}

Result<> AppendOption(Bytes& Options, Dhcp::OPTION Code, const PlainData auto& Value) {
  const uint8_t Head[] = {Code, sizeof Value};
  TRY(Options.AppendAll(Head));
  return AppendValue(Options, Value);
}

EFI_IPv4_ADDRESS AddressOption(const DhcpMessage& Message, Dhcp::OPTION Code) {
  return Message.Option<EFI_IPv4_ADDRESS>(Code).value_or(EFI_IPv4_ADDRESS{});
}

}  // namespace

DhcpClient::DhcpClient(Link& Network)
    : EFI_DHCP4_PROTOCOL{.GetModeData = Thunk<&DhcpClient::GetModeData>,
                         .Configure = Thunk<&DhcpClient::Configure>,
                         .Start = Thunk<&DhcpClient::Start>,
                         .RenewRebind = Always<EFI_UNSUPPORTED>,
                         .Release = Always<EFI_UNSUPPORTED>,
                         .Stop = Thunk<&DhcpClient::Stop>,
                         .Build = Always<EFI_UNSUPPORTED>,
                         .TransmitReceive = Always<EFI_UNSUPPORTED>,
                         .Parse = Thunk<&DhcpClient::Parse>},
      Network(Network) {
  Network.Listeners.Append(*this);
}

Result<> DhcpClient::Prepare() {
  Timer = TRY(Event::Create(EVT_TIMER));
  Watch = TRY(Event::Create<&DhcpClient::CheckTimer>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  return {};
}

Result<DhcpClient::SETTINGS> DhcpClient::SETTINGS::From(const EFI_DHCP4_CONFIG_DATA& Given) {
  if (Given.OptionCount != 0 && !Given.OptionList) return EFI_INVALID_PARAMETER;
  if (Given.ClientAddress != EFI_IPv4_ADDRESS{}) return EFI_UNSUPPORTED;
  SETTINGS Copy{Given.Dhcp4Callback, Given.CallbackContext};
  Copy.DiscoverSeconds = TRY(CopyTimeouts(Given.DiscoverTryCount, Given.DiscoverTimeout));
  Copy.RequestSeconds = TRY(CopyTimeouts(Given.RequestTryCount, Given.RequestTimeout));
  for (auto* Option : std::span{Given.OptionList, Given.OptionCount})
    TRY(Copy.Options.AppendAll(BytesOfOption(Option)));
  return Copy;
}

Result<> DhcpClient::GetModeData(EFI_DHCP4_MODE_DATA* ModeData) {
  if (!ModeData) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  *ModeData = {.State = State, .ClientMacAddress = Network.Card.Address().Padded()};
  if (State != Dhcp4Bound) return {};
  ModeData->ClientAddress = Reply->Header().YourAddr;
  ModeData->ServerAddress = AddressOption(*Reply, Dhcp::ServerIdentifier);
  ModeData->RouterAddress = AddressOption(*Reply, Dhcp::Router);
  ModeData->SubnetMask = AddressOption(*Reply, Dhcp::SubnetMask);
  ModeData->LeaseTime = Reply->Option<BigEndian<uint32_t>>(Dhcp::LeaseTime).value_or(UINT32_MAX);
  ModeData->ReplyPacket = Reply->Packet();
  return {};
}

Result<> DhcpClient::Configure(const EFI_DHCP4_CONFIG_DATA* ConfigData) {
  RaisedTpl Lock{TPL_CALLBACK};
  if (IsNegotiating()) return EFI_ACCESS_DENIED;
  if (!ConfigData) return Stop();
  Settings = TRY(SETTINGS::From(*ConfigData));
  if (State == Dhcp4Stopped) State = Dhcp4Init;
  return {};
}

Result<> DhcpClient::Start(EFI_EVENT Done) {
  {
    RaisedTpl Lock{TPL_CALLBACK};
    if (State != Dhcp4Init) return State == Dhcp4Stopped ? EFI_NOT_STARTED : EFI_ALREADY_STARTED;
    if (!Network.Card.Mode().MediaPresent) return EFI_NO_MEDIA;
    Completion = Done;
    Refusals = 0;
    Enter(Dhcp4Selecting);
  }
  // The completion event may have destroyed this instance by now.
  return Done ? EFI_SUCCESS : WaitForOutcome();
}

// Depends on no notification, so it works at TPL_CALLBACK too.
Result<> DhcpClient::WaitForOutcome() {
  for (;; BootServices->Stall(WaitStepMicroseconds)) {
    RaisedTpl Lock{TPL_CALLBACK};
    Ignore(Network.Card.Poll());
    CheckTimer();
    if (!IsNegotiating()) return Outcome;
  }
}

Result<> DhcpClient::Stop() {
  RaisedTpl Lock{TPL_CALLBACK};
  State = Dhcp4Stopped;
  Outcome = EFI_ABORTED;
  Reply.reset();
  Settings = {};
  return {};
}

Result<> DhcpClient::Parse(EFI_DHCP4_PACKET* Packet, uint32_t* OptionCount,
                           EFI_DHCP4_PACKET_OPTION** OptionList) const {
  if (!Packet || !OptionCount) return EFI_INVALID_PARAMETER;
  auto Options = TRY(ListDhcpOptions(*Packet));
  uint32_t Room = std::exchange(*OptionCount, static_cast<uint32_t>(Options.size()));
  if (Options.size() > (OptionList ? Room : 0)) return EFI_BUFFER_TOO_SMALL;
  std::copy(Options.begin(), Options.end(), OptionList);
  return {};
}

void DhcpClient::Enter(EFI_DHCP4_STATE Next) {
  if (Next == Dhcp4Selecting) TransactionId = RandomNumber();
  State = Next;
  Tries = 0;
  SendOrGiveUp();
}

void DhcpClient::CheckTimer() {
  if (IsNegotiating() && Timer.Check()) SendOrGiveUp();
}

void DhcpClient::SendOrGiveUp() {
  const auto& Seconds = State == Dhcp4Selecting ? Settings.DiscoverSeconds : Settings.RequestSeconds;
  if (Tries == Seconds.size()) return Finish(EFI_TIMEOUT);
  Timer.Check();  // forgets an expiry that an answer has overtaken
  Ignore(Timer.SetTimer(TimerRelative, Seconds[Tries] * TicksPerSecond));
  Ignore(Watch.SetTimer(TimerRelative, Seconds[Tries] * TicksPerSecond + TicksPerMillisecond));
  ++Tries;
  // Any other failure is like a lost frame.
  if (SendMessage().Status() == EFI_ABORTED) Finish(EFI_ABORTED);
}

Result<> DhcpClient::SendMessage() {
  EFI_DHCP4_HEADER Header{.OpCode = Dhcp::BootRequest,
                          .HwType = EthernetHardwareType,
                          .HwAddrLen = sizeof(ETHERNET_ADDRESS),
                          .Xid = TransactionId,
                          .Reserved = BroadcastFlag};
  CopyBytes(Header.ClientHwAddr, BytesOf(Network.Card.Address()));

  bool IsRequest = State == Dhcp4Requesting;
  Bytes Options;
  TRY(AppendOption(Options, Dhcp::MessageType, IsRequest ? Dhcp::Request : Dhcp::Discover));
  TRY(AppendOption(Options, Dhcp::MaximumMessageSize, BigEndian{static_cast<uint16_t>(Network.Card.Mtu())}));
  if (IsRequest) {
    TRY(AppendOption(Options, Dhcp::ServerIdentifier, AddressOption(*Reply, Dhcp::ServerIdentifier)));
    TRY(AppendOption(Options, Dhcp::RequestedAddress, Reply->Header().YourAddr));
  }
  TRY(Options.AppendAll(Settings.Options));

  auto Message = TRY(DhcpMessage::Compose(Header, Options));
  TRY(Consult(IsRequest ? Dhcp4SendRequest : Dhcp4SendDiscover, &Message));
  return Message.Broadcast(Network);
}

void DhcpClient::OnFrame(const RECEIVED_FRAME& Frame) {
  if (!IsNegotiating()) return;
  auto Message = DhcpMessage::FromFrame(Frame);
  if (!Message) return;
  EFI_DHCP4_HEADER Header = Message->Header();
  if (Header.Xid != TransactionId || *ReadAt<ETHERNET_ADDRESS>(Header.ClientHwAddr) != Network.Card.Address()) return;

  auto Type = Message->Option<uint8_t>(Dhcp::MessageType);
  auto Server = Message->Option<EFI_IPv4_ADDRESS>(Dhcp::ServerIdentifier);
  if (State == Dhcp4Selecting) {
    if (Type == Dhcp::Offer && Server && Header.YourAddr != EFI_IPv4_ADDRESS{}) OnOffer(std::move(*Message));
  } else if (Server == AddressOption(*Reply, Dhcp::ServerIdentifier)) {
    if (Type == Dhcp::Nak) return OnNak(std::move(*Message));
    if (Type == Dhcp::Ack && Header.YourAddr == Reply->Header().YourAddr) OnAck(std::move(*Message));
  }
}

// The first offer that the callback likes is taken.
void DhcpClient::OnOffer(DhcpMessage Offer) {
  EFI_STATUS Verdict = Consult(Dhcp4RcvdOffer, &Offer);
  if (!Failed(Verdict)) Verdict = Consult(Dhcp4SelectOffer, &Offer);
  if (Verdict == EFI_ABORTED) return Finish(EFI_ABORTED);
  if (Failed(Verdict)) return;
  Reply = std::move(Offer);
  Enter(Dhcp4Requesting);
}

void DhcpClient::OnAck(DhcpMessage Ack) {
  if (Failed(Consult(Dhcp4RcvdAck, &Ack))) return Finish(EFI_ABORTED);
  Reply = std::move(Ack);
  Finish(EFI_SUCCESS);
}

void DhcpClient::OnNak(DhcpMessage Nak) {
  if (Failed(Consult(Dhcp4RcvdNak, &Nak))) return Finish(EFI_ABORTED);
  if (++Refusals == MaxRefusals) return Finish(EFI_ACCESS_DENIED);
  Enter(Dhcp4Selecting);
}

// The callback may look at a message, but is offered no way to replace it.
EFI_STATUS DhcpClient::Consult(EFI_DHCP4_EVENT Step, DhcpMessage* Message) {
  if (!Settings.Callback) return EFI_SUCCESS;
  return Settings.Callback(this, Settings.CallbackContext, State, Step, Message ? Message->Packet() : nullptr, nullptr);
}

void DhcpClient::Finish(EFI_STATUS Status) {
  Outcome = Status;
  State = Failed(Status) ? Dhcp4Init : Dhcp4Bound;
  Consult(Failed(Status) ? Dhcp4Fail : Dhcp4BoundCompleted, nullptr);
  if (Completion) BootServices->SignalEvent(Completion);
}
