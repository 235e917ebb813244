// The TCP4 protocol's members, and the completing of their tokens.
#include "firmware/services/network/tcp/socket.h"

#include "firmware/services/network/random.h"
#include "platform/base/ipv4_address.h"

namespace {

constexpr uint32_t TickMilliseconds = 50;
constexpr uint16_t FirstDynamicPort = 0xC000;  // RFC 6335, 6

struct OPTION_RULE {
  uint32_t EFI_TCP4_OPTION::* Field;
  uint32_t Default;
  uint32_t Least;
  uint32_t Most;
};

constexpr OPTION_RULE OptionRules[] = {
    {&EFI_TCP4_OPTION::ReceiveBufferSize, 256 << 10, 8 << 10, 2 << 20},
    {&EFI_TCP4_OPTION::SendBufferSize, 256 << 10, 8 << 10, 2 << 20},
    {&EFI_TCP4_OPTION::ConnectionTimeout, 75, 1, UINT32_MAX},
    {&EFI_TCP4_OPTION::DataRetries, 12, 1, 1000},
    {&EFI_TCP4_OPTION::FinTimeout, 60, 1, UINT32_MAX},
};

EFI_TCP4_OPTION OptionsInForce(const EFI_TCP4_OPTION* Given) {
  EFI_TCP4_OPTION Options{.EnableWindowScaling = !Given || Given->EnableWindowScaling};
  for (auto [Field, Default, Least, Most] : OptionRules)
    Options.*Field = Given && Given->*Field ? std::clamp(Given->*Field, Least, Most) : Default;
  return Options;
}

bool IsUnicast(EFI_IPv4_ADDRESS Address) { return ToNumber(Address) != 0 && IsHostClass(ToNumber(Address)); }

std::span<EFI_TCP4_FRAGMENT_DATA> FragmentsOf(auto& Data) { return {&Data.FragmentTable[0], Data.FragmentCount}; }

bool IsWellFormed(auto* Data) {
  if (!Data) return false;
  uint64_t Total = 0;
  for (auto [Length, Buffer] : FragmentsOf(*Data)) {
    if (Length != 0 && !Buffer) return false;
    Total += Length;
  }
  return Total != 0 && Total == Data->DataLength;
}

void Complete(EFI_TCP4_COMPLETION_TOKEN* Token, EFI_STATUS Status) {
  Token->Status = Status;
  BootServices->SignalEvent(Token->Event);
}

// The first fragment may hold some bytes already.
void Fill(EFI_TCP4_RECEIVE_DATA& Data, TcpConnection& Connection, size_t Placed) {
  Data.UrgentFlag = false;
  Data.DataLength = 0;
  for (auto& [Length, Buffer] : FragmentsOf(Data)) {
    size_t Given = std::exchange(Placed, 0);
    Length = static_cast<uint32_t>(Given + Connection.Read(WritableBytesAt(Buffer, Length).subspan(Given)));
    Data.DataLength += Length;
  }
}

// Why no more data will come, or success while some may.
EFI_STATUS EndOfData(const TcpConnection& Connection) {
  if (Failed(Connection.Failure())) return Connection.Failure();
  return Connection.PeerHasFinished() ? EFI_CONNECTION_FIN : EFI_SUCCESS;
}

}  // namespace

TcpSocket::TcpSocket(const TCP_CONTROLLER& Controller)
    : EFI_TCP4_PROTOCOL{.GetModeData = Thunk<&TcpSocket::GetModeData>,
                        .Configure = Thunk<&TcpSocket::Configure>,
                        .Routes = Thunk<&TcpSocket::Routes>,
                        .Connect = Thunk<&TcpSocket::Connect>,
                        .Accept = Always<EFI_UNSUPPORTED>,
                        .Transmit = Thunk<&TcpSocket::Transmit>,
                        .Receive = Thunk<&TcpSocket::Receive>,
                        .Close = Thunk<&TcpSocket::Close>,
                        .Cancel = Thunk<&TcpSocket::Cancel>,
                        .Poll = Thunk<&TcpSocket::Poll>},
      Controller(Controller) {}

// Both events notify at TPL_CALLBACK, so they never interrupt a member, and packets are handled a burst at a time.
Result<> TcpSocket::Prepare() {
  Arrival = TRY(Event::Create<&TcpSocket::OnArrival>(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  Ticker = TRY(Event::Create<&TcpSocket::OnTick>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  return Ip.Create(Controller);
}

EFI_TCP4_CONNECTION_STATE TcpSocket::State() const {
  return Endpoint && Endpoint->Connection ? Endpoint->Connection->State() : Tcp4StateClosed;
}

Result<> TcpSocket::GetModeData(EFI_TCP4_CONNECTION_STATE* StateOut, EFI_TCP4_CONFIG_DATA* ConfigData,
                                EFI_IP4_MODE_DATA* IpMode, EFI_MANAGED_NETWORK_CONFIG_DATA* ManagedConfig,
                                EFI_SIMPLE_NETWORK_MODE* CardMode) const {
  RaisedTpl Lock{TPL_CALLBACK};
  if (!Endpoint) return EFI_NOT_STARTED;
  if (StateOut) *StateOut = State();
  if (ConfigData) {
    EFI_TCP4_OPTION* Options = ConfigData->ControlOption;
    *ConfigData = Endpoint->Config;
    ConfigData->ControlOption = Options;
    if (Options) *Options = Endpoint->Options;
  }
  return Ip->GetModeData(Ip.Get(), IpMode, ManagedConfig, CardMode);
}

Result<> TcpSocket::Configure(const EFI_TCP4_CONFIG_DATA* ConfigData) {
  RaisedTpl Lock{TPL_CALLBACK};
  if (!ConfigData) {
    Reset();
    return {};
  }
  if (Endpoint) return EFI_ACCESS_DENIED;
  if (!ConfigData->AccessPoint.ActiveFlag) return EFI_UNSUPPORTED;
  if (!IsUnicast(ConfigData->AccessPoint.RemoteAddress) || ConfigData->AccessPoint.RemotePort == 0)
    return EFI_INVALID_PARAMETER;

  auto Opened = TRY(Make<ENDPOINT>(Ip.Get()));
  Opened->Config = *ConfigData;
  Opened->Options = OptionsInForce(ConfigData->ControlOption);
  if (uint16_t& Port = Opened->Config.AccessPoint.StationPort; Port == 0)
    Port = static_cast<uint16_t>(FirstDynamicPort | RandomNumber());
  TRY(Opened->Channel.Open(Opened->Config, Arrival.Get()));
  TRY(InstallPath(*Opened));
  Endpoint = std::move(Opened);
  OnArrival();
  return {};
}

Result<> TcpSocket::InstallPath(ENDPOINT& Opened) const {
  const EFI_TCP4_ACCESS_POINT& Point = Opened.Config.AccessPoint;
  Opened.Path = TRY(DevicePath::From(TRY(DevicePathOf(Controller.Handle))));
  TRY(Opened.Path.AppendNode(IPv4_DEVICE_PATH{
      .LocalIpAddress = Point.StationAddress,
      .RemoteIpAddress = Point.RemoteAddress,
      .LocalPort = Point.StationPort,
      .RemotePort = Point.RemotePort,
      .Protocol = INTERNET_HEADER::Tcp,
      .StaticIpAddress = !Point.UseDefaultAddress,
      .SubnetMask = Point.SubnetMask,
  }));
  Opened.InstalledPath = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(Handle(), Opened.Path.Raw()));
  return {};
}

void TcpSocket::Reset() {
  AbortTokens(nullptr);
  if (State() != Tcp4StateClosed) Endpoint->Connection->Abort(EFI_ABORTED);
  Endpoint.Reset();
}

Result<> TcpSocket::Routes(bool Delete, const EFI_IPv4_ADDRESS* Subnet, const EFI_IPv4_ADDRESS* Mask,
                           const EFI_IPv4_ADDRESS* Gateway) const {
  return Ip->Routes(Ip.Get(), Delete, Subnet, Mask, Gateway);
}

Result<> TcpSocket::CheckIsNew(const EFI_TCP4_COMPLETION_TOKEN& Token) const {
  if (!Token.Event) return EFI_INVALID_PARAMETER;
  if (!Endpoint) return EFI_NOT_STARTED;
  auto SharesEvent = [&](EFI_TCP4_IO_TOKEN* Queued) { return Queued->CompletionToken.Event == Token.Event; };
  return Receivers.FindIf(SharesEvent) || Transmitters.FindIf(SharesEvent) ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

Result<> TcpSocket::Connect(EFI_TCP4_CONNECTION_TOKEN* Token) {
  if (!Token) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  TRY(CheckIsNew(Token->CompletionToken));
  if (State() != Tcp4StateClosed) return EFI_ACCESS_DENIED;
  const EFI_TCP4_ACCESS_POINT& Point = Endpoint->Config.AccessPoint;
  TCP_SETTINGS Settings{
      Point.StationPort, Point.RemotePort, Endpoint->Channel.SegmentSize(), {RandomNumber()}, Endpoint->Options};
  TcpConnection& Connection = Endpoint->Connection.emplace(Endpoint->Channel, Settings);
  if (auto Opened = Connection.Open(); !Opened) {
    Endpoint->Connection.reset();
    return Opened;
  }
  if (Endpoint->Channel.IsUnreachable()) Connection.Abort(EFI_NETWORK_UNREACHABLE);
  Connecting = &Token->CompletionToken;
  Advance();
  return {};
}

// A token is complete once its data are in the send buffer.
Result<> TcpSocket::Transmit(EFI_TCP4_IO_TOKEN* Token) {
  if (!Token || !IsWellFormed(Token->Packet.TxData)) return EFI_INVALID_PARAMETER;
  if (Token->Packet.TxData->Urgent) return EFI_UNSUPPORTED;
  RaisedTpl Lock{TPL_CALLBACK};
  TRY(CheckIsNew(Token->CompletionToken));
  if (!Endpoint->Connection || !Endpoint->Connection->CanWrite() || Closing) return EFI_ACCESS_DENIED;
  TRY(Transmitters.Append(Token));
  Advance();
  return {};
}

Result<> TcpSocket::Receive(EFI_TCP4_IO_TOKEN* Token) {
  if (!Token || !IsWellFormed(Token->Packet.RxData)) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  TRY(CheckIsNew(Token->CompletionToken));
  if (!Endpoint->Connection || State() == Tcp4StateSynSent) return EFI_ACCESS_DENIED;
  if (!Endpoint->Connection->HasData()) TRY(EndOfData(*Endpoint->Connection));
  TRY(Receivers.Append(Token));
  Advance();
  return {};
}

Result<> TcpSocket::Close(EFI_TCP4_CLOSE_TOKEN* Token) {
  if (!Token) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  TRY(CheckIsNew(Token->CompletionToken));
  if (Closing) return EFI_ACCESS_DENIED;
  if (Token->AbortOnClose || State() == Tcp4StateClosed || State() == Tcp4StateSynSent) {
    if (Endpoint->Connection) Endpoint->Connection->Abort(EFI_ABORTED);
    AbortTokens(nullptr);
    Complete(&Token->CompletionToken, EFI_SUCCESS);
    return {};
  }
  Closing = &Token->CompletionToken;
  Advance();
  return {};
}

Result<> TcpSocket::Cancel(EFI_TCP4_COMPLETION_TOKEN* Token) {
  RaisedTpl Lock{TPL_CALLBACK};
  if (!Endpoint) return EFI_NOT_STARTED;
  return AbortTokens(Token) || !Token ? EFI_SUCCESS : EFI_NOT_FOUND;
}

bool TcpSocket::AbortTokens(const EFI_TCP4_COMPLETION_TOKEN* Only) {
  bool Found = false;
  auto Abort = [&](EFI_TCP4_COMPLETION_TOKEN* Token) {
    if (!Token || (Only && Token != Only)) return false;
    Complete(Token, EFI_ABORTED);
    return Found = true;
  };
  if (Abort(Connecting)) Connecting = nullptr;
  if (Abort(Closing)) Closing = nullptr;
  if (!Transmitters.empty() && (!Only || Only == &Transmitters.front()->CompletionToken)) Transmitted = 0;
  for (auto* Queue : {&Receivers, &Transmitters})
    Queue->EraseIf([&](EFI_TCP4_IO_TOKEN* Token) { return Abort(&Token->CompletionToken); });
  return Found;
}

Result<> TcpSocket::Poll() {
  RaisedTpl Lock{TPL_CALLBACK};
  EFI_STATUS Status = Ip->Poll(Ip.Get());
  OnArrival();
  return Status;
}

// No member can run meanwhile, so the first receiver's buffer may be lent to the connection until Advance.
void TcpSocket::OnArrival() {
  if (!Endpoint) return;
  const EFI_TCP4_ACCESS_POINT& Point = Endpoint->Config.AccessPoint;
  if (Endpoint->Connection && !Receivers.empty()) {
    EFI_TCP4_FRAGMENT_DATA& First = Receivers.front()->Packet.RxData->FragmentTable[0];
    Endpoint->Connection->Lend(WritableBytesAt(First.FragmentBuffer, First.FragmentLength));
  }
  Endpoint->Channel.Receive([&](const TCP_SEGMENT& Segment) {
    bool IsOurs = Segment.Header.DestinationPort == Point.StationPort && Segment.Header.SourcePort == Point.RemotePort;
    if (IsOurs && Endpoint->Connection) Endpoint->Connection->Input(Segment);
  });
  Advance();
}

// The ticks stop when a connection has nothing to wait for, so that an idle machine sleeps.
void TcpSocket::OnTick() {
  OnArrival();
  if (State() != Tcp4StateClosed && Endpoint->Connection->IsWaiting()) {
    Endpoint->Connection->PassTime(TickMilliseconds);
    Advance();
  } else {
    IsTicking = !Ticker.SetTimer(TimerCancel, 0);
  }
}

// Brings the tokens and the connection up to date with each other.
void TcpSocket::Advance() {
  if (!Endpoint || !Endpoint->Connection) return;
  TcpConnection& Connection = *Endpoint->Connection;
  if (Connecting && State() != Tcp4StateSynSent) Complete(std::exchange(Connecting, nullptr), Connection.Failure());
  FeedTransmitters(Connection);
  FillReceivers(Connection);
  if (Closing && Transmitters.empty()) Connection.Close();
  Connection.Flush();
  if (Closing && State() == Tcp4StateClosed) Complete(std::exchange(Closing, nullptr), Connection.Failure());
  if (Connection.IsWaiting() && !IsTicking)
    IsTicking = !Failed(Ticker.SetTimer(TimerPeriodic, TickMilliseconds * TicksPerMillisecond));
}

void TcpSocket::FeedTransmitters(TcpConnection& Connection) {
  while (!Transmitters.empty()) {
    EFI_TCP4_TRANSMIT_DATA& Data = *Transmitters.front()->Packet.TxData;
    size_t Start = 0;
    for (auto [Length, Buffer] : FragmentsOf(Data)) {
      if (Connection.CanWrite() && Transmitted - Start < Length)
        Transmitted += Connection.Write(BytesAt(Buffer, Length).subspan(Transmitted - Start));
      Start += Length;
    }
    if (Connection.CanWrite() && Transmitted < Data.DataLength) return;
    Transmitted = 0;
    Complete(&Transmitters.Take(0)->CompletionToken, Connection.Failure());
  }
}

void TcpSocket::FillReceivers(TcpConnection& Connection) {
  size_t Placed = Connection.Reclaim();  // in the first receiver's buffer
  while (!Receivers.empty() && (Placed != 0 || Connection.HasData() || Failed(EndOfData(Connection)))) {
    EFI_TCP4_IO_TOKEN& Token = *Receivers.Take(0);
    EFI_STATUS Status = Placed != 0 || Connection.HasData() ? EFI_SUCCESS : EndOfData(Connection);
    Fill(*Token.Packet.RxData, Connection, std::exchange(Placed, 0));
    Complete(&Token.CompletionToken, Status);
  }
}
