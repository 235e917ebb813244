// ping and ifconfig in the Shell, over Quillon and a simulated wire; and ping over a fake IPv6.
#include "firmware/host/console/console.h"
#include "platform/uefi/ip6.h"
#include "tests/fixture/shell_test.h"
#include "tests/ipv4/ipv4_fixture.h"

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

struct CASE {
  std::string Line;
  SHELL_STATUS Status;
  std::string Output;
};

class NetworkCommands : public ShellTest {
 protected:
  void SetUp() override { AddCard(); }

  void AddCard() {
    Cable = std::make_shared<SimulatedWire>();
    Cable->AnswersArp = Cable->AnswersPing = Cable->AnswersDhcp = true;
    Adapter = &Machine().Add<NetworkCard>(Cable);
  }

  void SetAddress() { EXPECT_EQ(Run("ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2"), ""); }

  void Check(std::initializer_list<CASE> Cases) {
    for (const CASE& Case : Cases) {
      EXPECT_EQ(Run(Case.Line), Case.Output) << Case.Line;
      EXPECT_EQ(LastError(), Case.Status) << Case.Line;
    }
  }

  std::shared_ptr<SimulatedWire> Cable;
  NetworkCard* Adapter = nullptr;
};

TEST_F(NetworkCommands, PingRefusesWhatItCannotSend) {
  Check({
      {"ping", SHELL_INVALID_PARAMETER, "ping: Too few arguments.\n"},
      {"ping 1.1.1.1 2.2.2.2", SHELL_INVALID_PARAMETER, "ping: Too many arguments.\n"},
      {"ping -x 1.1.1.1", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '-x'\n"},
      {"ping -n 0", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '0'\n"},
      {"ping -n 10001 1.1.1.1", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '10001'\n"},
      {"ping -l 15 1.1.1.1", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '15'\n"},
      {"ping -l 32769 1.1.1.1", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '32769'\n"},
      {"ping -_s 1.1.1 1.1.1.1", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '1.1.1'\n"},
      {"ping 1.1.1.1x", SHELL_INVALID_PARAMETER, "ping: Invalid argument - '1.1.1.1x'\n"},
      {"ping 169.254.1.1", SHELL_ACCESS_DENIED, "%Ping: Require source interface option\n"},
      {"ping 10.0.2.2", SHELL_ACCESS_DENIED, "ping: No configured interfaces were found.\n"},
      {"ping -_ip6 ::1", SHELL_ACCESS_DENIED, ""},
      {"ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2", SHELL_SUCCESS, ""},
      {"ping -s 10.0.2.16 10.0.2.2", SHELL_ACCESS_DENIED, "ping: No configured interfaces were found.\n"},
  });
  auto* Config = *LocateProtocol<EFI_IP4_CONFIG2_PROTOCOL>();
  ASSERT_OK(Config->SetData(Config, Ip4Config2DataTypeGateway, 0, nullptr));
  Check({{"ping 1.1.1.1", SHELL_ACCESS_DENIED,
          "Ping 1.1.1.1 16 data bytes.\nThere are no sources in 1.1.1.1's multicast domain.\n"}});
  Adapter->SetMediaPresent(false);
  Check({{"ping 10.0.2.2", SHELL_ACCESS_DENIED, "ping: No configured interfaces were found.\n"}});
}

TEST_F(NetworkCommands, PingShowsEachReplyAndTheTotals) {
  SetAddress();
  // This wire answers before Transmit returns.
  EXPECT_THAT(Run("ping -n 2 -l 32768 -s 10.0.2.15 192.0.2.1"),
              MatchesRegex("Ping 192.0.2.1 32768 data bytes.\n"
                           "32768 bytes from 192.0.2.1 : icmp_seq=1 ttl=64 time[0-9]+~[0-9]+ms\n"
                           "32768 bytes from 192.0.2.1 : icmp_seq=2 ttl=64 time[0-9]+~[0-9]+ms\n"
                           "\n2 packets transmitted, 2 received, 0% packet loss, time [0-9]+ms\n"
                           "\nRtt\\(round trip time\\) min=[0-9~]+ms max=[0-9~]+ms avg=[0-9~]+ms\n"));
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
}

TEST_F(NetworkCommands, PingCountsOnlyTheRepliesThatMatch) {
  SetAddress();
  Cable->AnswersPing = false;
  Cable->OnSend = [&](ByteView Sent) {
    auto Request = PARSED_FRAME::Parse(Sent)->Datagram();
    if (!Request) return;
    EXPECT_EQ(Request->Header.TimeToLive, 128);
    EXPECT_EQ(WireChecksum(Request->Data), 0);
    uint8_t Sequence = Request->Data[6];
    Frame Data = CopyOf(Request->Data.subspan(sizeof(ECHO_HEADER)));
    NETWORK_STATION From = GatewayStation;
    if (Sequence == 1) From.Address.Addr[3] = 9;
    if (Sequence == 2) Data.push_back(0);
    if (Sequence == 3) Data.front() ^= 1;
    Frame Reply = DatagramFrame(From, CardStation, {.TimeToLive = 7, .Protocol = INTERNET_HEADER::Icmp},
                                EchoMessage({.Type = ECHO_HEADER::Reply, .Sequence = Sequence << 8}, Data));
    Cable->Inject(Reply);
    Cable->Inject(Reply);
  };
  EXPECT_THAT(Run("ping -n 4 10.0.2.2"),
              ContainsRegex("bytes.\n16 bytes from 10.0.2.2 : icmp_seq=4 ttl=7 time[0-9~]+ms\n"
                            "Echo request sequence 1 timeout.\n"
                            "Echo request sequence 2 timeout.\n"
                            "Echo request sequence 3 timeout.\n"
                            "\n4 packets transmitted, 1 received, 75% packet loss"));
}

TEST_F(NetworkCommands, PingWithoutAnAnswerEndsByTimeOrByBreak) {
  SetAddress();
  Cable->AnswersArp = false;
  Check({{"ping -n 1 10.0.2.2", SHELL_SUCCESS,
          "Ping 10.0.2.2 16 data bytes.\nEcho request sequence 1 timeout.\n"
          "\n1 packets transmitted, 0 received, 100% packet loss, time 0ms\n"}});
  After(2500ms, [&] { Console().Keys.Press(ControlKey('c')); });
  EXPECT_THAT(Run("ping 10.0.2.2"), HasSubstr("\n3 packets transmitted, 0 received, 100% packet loss"));
}

TEST_F(NetworkCommands, PingOutlivesAWantOfMemory) {
  SweepLine({.Line = "ping -n 1 10.0.2.2",
             .Prepare =
                 [&] {
                   AddCard();
                   SetAddress();
                 },
             .Verify = [&](auto&, bool) { EXPECT_THAT(Run("ping -n 1 10.0.2.2"), HasSubstr("1 received")); },
             .Stride = 7});
}

// Answers each request at once, and in two fragments.
struct FakeIp6 : EFI_IP6_SERVICE_BINDING_PROTOCOL, EFI_IP6_CONFIG_PROTOCOL, EFI_IP6_PROTOCOL {
  FakeIp6()
      : EFI_IP6_SERVICE_BINDING_PROTOCOL{{Thunk<&FakeIp6::Create>, Thunk<&FakeIp6::Destroy>}},
        EFI_IP6_CONFIG_PROTOCOL{.GetData = Thunk<&FakeIp6::Describe>},
        EFI_IP6_PROTOCOL{.Configure = Thunk<&FakeIp6::Keep>,
                         .Transmit = Thunk<&FakeIp6::Echo>,
                         .Receive = Thunk<&FakeIp6::Await>,
                         .Cancel = Always<EFI_SUCCESS>,
                         .Poll = Always<EFI_SUCCESS>} {}

  Result<> Create(EFI_HANDLE* Handle) {
    Child = TRY(InstalledProtocol::Install<EFI_IP6_PROTOCOL>(nullptr, this));
    *Handle = Child.Handle();
    return {};
  }
  Result<> Destroy(EFI_HANDLE) { return Child.Uninstall(); }
  EFI_STATUS Describe(EFI_IP6_CONFIG_DATA_TYPE, size_t* Size, void* Data) {
    return CopyToCaller(BytesOf(EFI_IP6_CONFIG_INTERFACE_INFO{.AddressInfoCount = 2, .AddressInfo = Addresses}), Size,
                        Data);
  }
  Result<> Keep(const EFI_IP6_CONFIG_DATA* Given) {
    Settings = *Given;
    return {};
  }
  Result<> Await(EFI_IP6_COMPLETION_TOKEN* Token) {
    Waiting = Token;
    return {};
  }
  Result<> Echo(EFI_IP6_COMPLETION_TOKEN* Token) {
    auto [Size, Start] = Token->Packet.TxData->FragmentTable[0];
    Message = CopyOf(BytesAt(Start, Size));
    EXPECT_THAT(ByteView{Message}.first(4), ElementsAre(128, 0, 0, 0));
    Message[0] = 129;
    Header = {.NextHeader = 58, .HopLimit = 61, .SourceAddress = Settings.DestinationAddress};
    Reply = {{.RecycleSignal = Recycled.Event,
              .Header = &Header,
              .DataLength = Size,
              .FragmentCount = 2,
              .FragmentTable = {{7, &Message[0]}}},
             {Size - 7, &Message[7]}};
    Token->Status = Waiting->Status = EFI_SUCCESS;
    Waiting->Packet.RxData = &Reply.Data;
    return BootServices->SignalEvent(Waiting->Event);
  }

  EFI_IP6_ADDRESS_INFO Addresses[2] = {{{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 1}}, {{0x20, 0x01, 0x0D, 0xB8}}};
  InstalledProtocol Child;
  EFI_IP6_CONFIG_DATA Settings{};
  EFI_IP6_COMPLETION_TOKEN* Waiting = nullptr;
  Frame Message;
  EFI_IP6_HEADER Header{};
  struct {
    EFI_IP6_RECEIVE_DATA Data;
    EFI_IP6_FRAGMENT_DATA Second;
  } Reply{};
  TOKEN Recycled;
};

TEST_F(NetworkCommands, PingSpeaksIpv6) {
  StartShell();
  FakeIp6 Stack;
  auto Binding = InstalledProtocol::Install<EFI_IP6_SERVICE_BINDING_PROTOCOL>(nullptr, &Stack);
  auto Config = InstalledProtocol::Install<EFI_IP6_CONFIG_PROTOCOL>(Binding->Handle(), &Stack);
  EXPECT_THAT(Run("ping -_ip6 -n 2 2001:db8::7"), HasSubstr("16 bytes from 2001:db8::7 : icmp_seq=2 ttl=61 time"));
  EXPECT_EQ(Stack.Settings.StationAddress, Stack.Addresses[1].Address);
  EXPECT_EQ(Stack.Recycled.Signals, 2);
  EXPECT_FALSE(Stack.Child);
  EXPECT_THAT(Run("ping -_ip6 fe80::7"), HasSubstr("Require source interface option"));
  EXPECT_THAT(Run("ping -_ip6 -n 1 -s fe80::100:0:0:0 fe80::7"), HasSubstr("1 received"));

  // What the stack refuses is told in its own words.
  auto Refused = [&](const std::string& Message) {
    Check({{"ping -_ip6 -s 2001:db8:: ::7", SHELL_ACCESS_DENIED, Message}});
    EXPECT_FALSE(Stack.Child);
  };
  const std::string Heading = "Ping ::7 16 data bytes.\n";
  Stack.Transmit = Always<EFI_NO_MAPPING>;
  Refused(Heading + "There is no route to the destination '::7' from the source '2001:db8::' was found.\n");
  Stack.Transmit = Always<EFI_DEVICE_ERROR>;
  Refused(Heading + "ping: Network function failed with Device Error\n");
  Stack.Receive = Always<EFI_DEVICE_ERROR>;
  Refused(Heading + "Receive Device Error\n");
  Stack.Configure = Always<EFI_DEVICE_ERROR>;
  Refused("Config Device Error\n");
  Stack.GetData = Always<EFI_DEVICE_ERROR>;
  Refused("GetData Device Error\n");
}

TEST_F(NetworkCommands, IfconfigSaysWhatIsWrongWithItsLine) {
  const std::string Set = "ifconfig -s eth0 ";
  Check({
      {"ifconfig", SHELL_INVALID_PARAMETER, "Flags lack. Please type 'ifConfig -?' for help info.\n"},
      {"ifconfig -c", SHELL_INVALID_PARAMETER, "The option '-c' is unsupported now.\n"},
      {"ifconfig -l -s eth0", SHELL_INVALID_PARAMETER, "ifconfig: Parameters conflict.\n"},
      {"ifconfig -s", SHELL_INVALID_PARAMETER, "Lack interface name.\n"},
      {"ifconfig -s eth0", SHELL_INVALID_PARAMETER, "Lack interface config option.\n"},
      {"ifconfig -s ETH0 dhcp", SHELL_INVALID_PARAMETER, "Invalid interface name.\n"},
      {"ifconfig -r eth1", SHELL_SUCCESS, "Invalid interface name.\n"},
      {Set + "static 10.0.0.5 255.0.0.0", SHELL_INVALID_PARAMETER, "Lack interface config option.\n"},
      {Set + "static 10.0.0.5 255.0.0 10.0.0.1", SHELL_INVALID_PARAMETER, "Invalid ipv4 address: '255.0.0'\n"},
      {Set + "static 10.0.0.5 255.255.255.0 10.0.0.0", SHELL_INVALID_PARAMETER,
       "Invalid gateway address: '10.0.0.0'\n"},
      {Set + "static 10.0.0.1 255.255.255.254 10.0.0.0", SHELL_SUCCESS, ""},
      {Set + "static 10.0.0.5 255.0.255.0 10.0.0.1", SHELL_ACCESS_DENIED, "Failed to set address.\n"},
      {Set + "permanent dhcp", SHELL_SUCCESS, "The option 'PERMANENT' is unsupported now.\n"},
      {Set + "dns 8.8.8.8 dhcp", SHELL_INVALID_PARAMETER, "Invalid ipv4 address: 'dhcp'\n"},
      {Set + "dhcp dhcp static 1.2.3.4", SHELL_SUCCESS,
       "Duplicate commands. Bad command dhcp is skipped.\nConflict commands. Bad command static is skipped.\n"
       "Unknown commands. Bad command 1.2.3.4 is skipped.\n"},
      {Set + "dns 8.8.8.8", SHELL_ACCESS_DENIED, "ifconfig: Access denied.\n"},
  });
}

TEST_F(NetworkCommands, IfconfigWaitsFiveSecondsForASlowAddress) {
  StartShell();
  auto* Config = *LocateProtocol<EFI_IP4_CONFIG2_PROTOCOL>();
  static decltype(Config->SetData) RealSetData;
  RealSetData = Config->SetData;
  Config->SetData = [](auto* This, EFI_IP4_CONFIG2_DATA_TYPE Type, size_t Size, const void* Data) {
    return Type == Ip4Config2DataTypeManualAddress ? EFI_NOT_READY : RealSetData(This, Type, Size, Data);
  };
  const std::string Line = "ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2";
  Check({{Line, SHELL_ACCESS_DENIED, "Failed to set address.\n"}});
  EXPECT_THAT(Run("ifconfig -l"), HasSubstr("default gateway: 0.0.0.0"));

  After(4s, [&] {
    EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual{Ours, StationMask};
    EXPECT_OK(RealSetData(Config, Ip4Config2DataTypeManualAddress, sizeof Manual, &Manual));
  });
  Check({{Line, SHELL_SUCCESS, ""}});
  EXPECT_THAT(Run("ifconfig -l"), HasSubstr("default gateway: 10.0.2.2"));
}

TEST_F(NetworkCommands, IfconfigListsWhatItHasSet) {
  const std::string Rule = "\n" + std::string(65, '-') + "\n";
  Check({{"ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2 dns 8.8.8.8 192.168.1.1", SHELL_SUCCESS, ""},
         {"ifconfig -l", SHELL_SUCCESS,
          Rule +
              "\nname         : eth0\nMedia State  : Media present\npolicy       : static\n"
              "mac addr     : 52:54:00:12:34:56\n\nipv4 address : 10.0.2.15\n\nsubnet mask  : 255.255.255.0\n"
              "\ndefault gateway: 10.0.2.2\n\n  Routes (2 entries):\n"
              "    Entry[0]\n     Subnet : 10.0.2.0\n     Netmask: 255.255.255.0\n     Gateway: 0.0.0.0\n"
              "    Entry[1]\n     Subnet : 0.0.0.0\n     Netmask: 0.0.0.0\n     Gateway: 10.0.2.2\n"
              "\nDNS server   : \n       8.8.8.8\n\n     192.168.1.1\n\n" +
              Rule}});
  Adapter->SetMediaPresent(false);
  EXPECT_THAT(Run("ifconfig -l eth0"), HasSubstr("Media disconnected"));
}

TEST_F(NetworkCommands, IfconfigRenewsALeaseOnlyByName) {
  auto AddressAfter = [&](const char* Line, uint8_t Offered) {
    Cable->LeasedAddress.Addr[3] = Offered;
    EXPECT_EQ(Run(Line), "");
    AdvanceTime(5s);
    return Run("ifconfig -l");
  };
  EXPECT_THAT(AddressAfter("ifconfig -r", 40), HasSubstr("ipv4 address : 10.0.2.40"));
  EXPECT_THAT(AddressAfter("ifconfig -r", 41), HasSubstr("ipv4 address : 10.0.2.40"));
  EXPECT_THAT(AddressAfter("ifconfig -r eth0", 42), HasSubstr("ipv4 address : 10.0.2.42"));
}

}  // namespace
