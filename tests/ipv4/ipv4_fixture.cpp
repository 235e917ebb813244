// The fixture of the IPv4 tests.
#include "tests/ipv4/ipv4_fixture.h"

// Builds the simulated machine that the IPv4 tests run on and gives them both ends of the driver:
// Ip4User calls its protocol, while Inject and TakeSent play the peer on the wire. Boot adds the
// card, connects the services and then loads the driver; SetStaticAddress comes after it. Tokens
// stay in their user's list, and their events count completions in Signals. Test data runs from 1
// to 251 and repeats, so it holds no zeros, and a shift by 8 or 1480 bytes shows.
Frame Pattern(size_t Size) {
  Frame Data(Size);
  for (size_t Index = 0; Index < Size; ++Index) Data[Index] = static_cast<uint8_t>(Index % 251 + 1);
  return Data;
}

// The event holds the address of Signals, so a token must stay where it was built.
TOKEN::TOKEN() : EFI_IP4_COMPLETION_TOKEN{} {
  auto Count = [](EFI_EVENT, void* Counter) { ++*static_cast<int*>(Counter); };
  Signal = *::Event::Create(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Count, &Signals);
  Event = Signal.Get();
}

// Ip is borrowed from Child and is valid only as long as Child is.
Ip4User::Ip4User(EFI_HANDLE Card)
    : Child(*decltype(Child)::Create(Card, EFI_OPEN_PROTOCOL_GET_PROTOCOL)), Ip(Child.Get()) {}

Ip4User::Ip4User(EFI_HANDLE Card, const EFI_IP4_CONFIG_DATA& Settings) : Ip4User(Card) {
  EXPECT_OK(Configure(Settings));
}

EFI_IP4_MODE_DATA Ip4User::Mode() {
  EFI_IP4_MODE_DATA Data{};
  EXPECT_OK(Ip->GetModeData(Ip, &Data, nullptr, nullptr));
  return Data;
}

// Splits the data into all but the last byte and the last byte, 7 and 1 for eight bytes, so the
// driver has to gather it from two places. Data must not be empty, or Size - 1 would wrap. The
// pointers are taken after the moves, because they lead into the token's own buffers.
TOKEN& Ip4User::Prepare(EFI_IPv4_ADDRESS To, Frame Data, Frame Options) {
  TOKEN& Token = Tokens.emplace_back();
  Token.Data = std::move(Data);
  Token.Options = std::move(Options);
  auto Size = static_cast<uint32_t>(Token.Data.size());
  Token.TxData = {To,
                  nullptr,
                  static_cast<uint32_t>(Token.Options.size()),
                  Token.Options.data(),
                  Size,
                  2,
                  {{Size - 1, Token.Data.data()}}};
  // The table in TxData has room for one entry, so this one is read as the second and has to lie
  // directly behind it.
  Token.SecondFragment = {1, &Token.Data.back()};
  Token.Packet.TxData = &Token.TxData;
  return Token;
}

// If a packet is already queued, the token may be complete on return; TakeReceived relies on that.
TOKEN& Ip4User::Listen() {
  TOKEN& Token = Tokens.emplace_back();
  EXPECT_OK(Ip->Receive(Ip, &Token));
  return Token;
}

std::vector<DATAGRAM> Ip4User::TakeReceived() {
  std::vector<DATAGRAM> Received;
  for (;;) {
    TOKEN& Token = Listen();
    if (Token.Signals == 0) break;
    const EFI_IP4_RECEIVE_DATA& RxData = *Token.Packet.RxData;
    DATAGRAM& Datagram = Received.emplace_back();
    Datagram.Status = Token.Status;
    // Raw data comes without a separate header, and the default one then stays.
    if (RxData.Header) Datagram.Header = std::bit_cast<INTERNET_HEADER>(*RxData.Header);
    Datagram.Options = CopyOf(BytesAt(RxData.Options, RxData.OptionsLength));
    for (const auto& Fragment : std::span{&RxData.FragmentTable[0], RxData.FragmentCount})
      Datagram.Data = JoinBytes({Datagram.Data, BytesAt(Fragment.FragmentBuffer, Fragment.FragmentLength)});
    EXPECT_EQ(Datagram.Data.size(), RxData.DataLength);
    // Gives the buffers back to the driver, so everything has to be copied before.
    BootServices->SignalEvent(RxData.RecycleSignal);
    Tokens.pop_back();
  }
  // The last token found the queue empty and is still pending; left so, it would swallow the next
  // packet.
  EXPECT_OK(Ip->Cancel(Ip, &Tokens.back()));
  return Received;
}

void Ip4Test::AddCardAndServices() {
  Cable = std::make_shared<SimulatedWire>();
  Cable->AnswersArp = true;
  Adapter = &Machine().Add<NetworkCard>(Cable);
  Card = Adapter->Handle();
  LoadServices();
  ConnectAll();
}

void Ip4Test::Boot() {
  AddCardAndServices();
  Image = LoadDriver("Quillon");
  ConnectAll();
}

void Ip4Test::RebootWithDriver() {
  Reboot();
  Boot();
}

// A value that isn't set gives an empty frame, not a failure.
Frame Ip4Test::Get(EFI_IP4_CONFIG2_DATA_TYPE Type) {
  auto Data =
      FetchSized([&](size_t* Size, uint8_t* Buffer) { return Config().GetData(&Config(), Type, Size, Buffer); });
  EXPECT_THAT(Data.Status(), testing::AnyOf(EFI_SUCCESS, EFI_NOT_FOUND));
  return Data ? CopyOf(*Data) : Frame{};
}

EFI_IPv4_ADDRESS Ip4Test::Address() {
  return ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(Get(Ip4Config2DataTypeInterfaceInfo))->StationAddress;
}

void Ip4Test::SetStaticAddress() {
  EXPECT_OK(Set(Ip4Config2DataTypeManualAddress, EFI_IP4_CONFIG2_MANUAL_ADDRESS{Ours, StationMask}));
  EXPECT_OK(Set(Ip4Config2DataTypeGateway, Gateway));
}

void Ip4Test::Inject(ByteView Data, INTERNET_HEADER Header, NETWORK_STATION To) {
  Cable->Inject(DatagramFrame(GatewayStation, To, Header, Data));
}

bool Ip4Test::AnswersPing() {
  // Earlier traffic has to go first, since the answer is recognised by being the only datagram
  // sent.
  TakeSent();
  Inject(EchoMessage({}, Pattern(8)), {.Protocol = INTERNET_HEADER::Icmp});
  return TakeSent().size() == 1;
}

std::vector<DATAGRAM> Ip4Test::TakeSent() {
  // This moves the simulated clock for the caller too.
  AdvanceTime(1ms);  // for ARP's answer
  std::vector<DATAGRAM> Sent;
  for (const Frame& Raw : Cable->TakeSent()) {
    PARSED_FRAME Parsed = *PARSED_FRAME::Parse(Raw);
    if (Parsed.Arp()) continue;
    INTERNET_DATAGRAM Datagram = Parsed.Datagram().value();
    // Options lie between the fixed 20 bytes and the length that the header gives: 24 leaves four
    // bytes of them.
    ByteView Options = Parsed.Payload.first(Datagram.Header.Length()).subspan(sizeof Datagram.Header);
    Sent.push_back({Datagram.Header, CopyOf(Options), CopyOf(Datagram.Data), Parsed.Header.Destination});
  }
  return Sent;
}
