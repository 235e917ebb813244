#include "network/iscsi/session/tcp_stream.h"

namespace {

constexpr uint64_t ConnectTimeout = 16 * TicksPerSecond;
constexpr uint64_t SendTimeout = 60 * TicksPerSecond;
constexpr uint64_t CloseTimeout = 2 * TicksPerSecond;

constexpr uint8_t HighThroughput = 8;
constexpr uint32_t BufferSize = 0x200000;

struct GATHERED_DATA {
  EFI_TCP4_TRANSMIT_DATA Data;
  EFI_TCP4_FRAGMENT_DATA MoreFragments[TcpStream::MaxPieces - 1];
};

}  // namespace

TcpStream::~TcpStream() {
  if (!Tcp) return;
  Ignore(CloseTcpConnection());
  Tcp->Configure(Tcp.Get(), nullptr);
}

template <class Token>
Result<> TcpStream::Perform(EFI_STATUS (*Member)(EFI_TCP4_PROTOCOL*, Token*), Token& Request) {
  IsDone = false;
  Request.CompletionToken.Event = Completion.Get();
  TRY(Member(Tcp.Get(), &Request));
  return Await(Request.CompletionToken);
}

Result<> TcpStream::Await(EFI_TCP4_COMPLETION_TOKEN& Token) {
  while (!IsDone) {
    Tcp->Poll(Tcp.Get());
    if (IsDone || !Timer.Check()) continue;
    // The token lies in the caller's frame, so a driver that cannot cancel it must drop all that it has.
    if (Failed(Tcp->Cancel(Tcp.Get(), &Token))) Tcp->Configure(Tcp.Get(), nullptr);
    return EFI_TIMEOUT;
  }
  return Token.Status;
}

Result<> TcpStream::LimitTime(uint64_t Ticks) {
  TRY(Timer.SetTimer(TimerCancel, 0));
  Timer.Check();  // forgets the last limit, which may have passed unseen
  return Ticks == 0 ? EFI_SUCCESS : Timer.SetTimer(TimerRelative, Ticks);
}

Result<> TcpStream::Connect(EFI_HANDLE Controller, const ISCSI_SESSION_SETTINGS& Settings) {
  Timer = TRY(Event::Create(EVT_TIMER));
  Completion = TRY(Event::Create<&TcpStream::OnCompletion>(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, this));
  Tcp = TRY(TcpChild::Create(Controller));
  TRY(Configure(Settings));
  TRY(LimitTime(ConnectTimeout));
  EFI_TCP4_CONNECTION_TOKEN Token{};
  return Perform(Tcp->Connect, Token);
}

Result<> TcpStream::Configure(const ISCSI_SESSION_SETTINGS& Settings) {
  EFI_TCP4_OPTION Options{.ReceiveBufferSize = BufferSize,
                          .SendBufferSize = BufferSize,
                          .DataRetries = 6,
                          .KeepAliveProbes = 4,
                          .EnableWindowScaling = true};
  EFI_TCP4_CONFIG_DATA Config{.TypeOfService = HighThroughput,
                              .TimeToLive = UINT8_MAX,
                              .AccessPoint = {.StationAddress = Settings.LocalIp,
                                              .SubnetMask = Settings.SubnetMask,
                                              .RemoteAddress = Settings.TargetIp,
                                              .RemotePort = Settings.TargetPort,
                                              .ActiveFlag = true},
                              .ControlOption = &Options};
  TRY(Tcp->Configure(Tcp.Get(), &Config));
  constexpr EFI_IPv4_ADDRESS Any{};
  return Settings.Gateway == Any ? EFI_SUCCESS : Tcp->Routes(Tcp.Get(), false, &Any, &Any, &Settings.Gateway);
}

Result<> TcpStream::SendPacketOverTcp(const std::array<ByteView, MaxPieces>& Pieces) {
  GATHERED_DATA Gathered{{.Push = true}};
  EFI_TCP4_FRAGMENT_DATA* Fragments = Gathered.Data.FragmentTable;
  for (ByteView Piece : Pieces) {
    if (Piece.empty()) continue;
    Fragments[Gathered.Data.FragmentCount++] = {static_cast<uint32_t>(Piece.size()),
                                                const_cast<uint8_t*>(Piece.data())};
    Gathered.Data.DataLength += Piece.size();
  }
  TRY(LimitTime(SendTimeout));
  EFI_TCP4_IO_TOKEN Token{.Packet = {.TxData = &Gathered.Data}};
  return Perform(Tcp->Transmit, Token);
}

Result<> TcpStream::ReceiveTcpIntoPacket(ByteSpan Packet) {
  while (!Packet.empty()) {
    auto Wanted = static_cast<uint32_t>(Packet.size());
    EFI_TCP4_RECEIVE_DATA Data{.DataLength = Wanted, .FragmentCount = 1, .FragmentTable = {{Wanted, Packet.data()}}};
    EFI_TCP4_IO_TOKEN Token{.Packet = {.RxData = &Data}};
    TRY(Perform(Tcp->Receive, Token));
    Packet = Packet.subspan(Data.FragmentTable[0].FragmentLength);
  }
  return {};
}

Result<> TcpStream::CloseTcpConnection() {
  TRY(LimitTime(CloseTimeout));
  EFI_TCP4_CLOSE_TOKEN Token{.AbortOnClose = true};
  return Perform(Tcp->Close, Token);
}
