// What Quillon's instances send, and how they answer their users: tokens, fragments, routes, ARP and IPsec.
#include "platform/uefi/ipsec.h"
#include "tests/ipv4/ipv4_fixture.h"

namespace {

// TransmitChecksItsToken sets this bit through an override, but a raw header must carry it itself.
constexpr uint16_t DontFragment = INTERNET_HEADER::DontFragment;
// A zero gateway means that a subnet is reached without a router, as in the first row of the table
// that the route test reads back.
constexpr EFI_IPv4_ADDRESS Direct{};

// Each test starts with a static address in place, because users with DefaultSettings take the
// card's own address.
class Ip4Output : public Ip4Test {
 protected:
  void SetUp() override {
    Boot();
    SetStaticAddress();
  }

  // The last byte of each address that ARP asked for.
  std::vector<int> TakeArpQuestions() {
    std::vector<int> Asked;
    for (const Frame& Sent : Cable->TakeSent())
      if (auto Arp = PARSED_FRAME::Parse(Sent)->Arp()) Asked.push_back(Arp->TargetAddress.Addr[3]);
    return Asked;
  }
};

// The data is cut at 1480 bytes, which is 1500 less a header of 20. So 3000 bytes make pieces of
// 1480, 1480 and 40.
TEST_F(Ip4Output, FragmentsLeaveLastFirstWithTheOptionsThatAreCopied) {
  Ip4User User{Card, DefaultSettings};
  TOKEN& Plain = User.Prepare(Gateway, Pattern(3000));
  ASSERT_OK(User.Send(Plain));
  auto Sent = TakeSent();
  ASSERT_THAT(Sent, SizeIs(3));
  // Offsets count units of 8 bytes: 2960 / 8 = 370 and 1480 / 8 = 185. Only the end of the
  // datagram lacks MoreFragments, and it comes first here.
  EXPECT_EQ(Sent[0].Header.Fragmentation, 370);
  EXPECT_EQ(Sent[1].Header.Fragmentation, INTERNET_HEADER::MoreFragments | 185);
  EXPECT_EQ(Sent[2].Header.Fragmentation, INTERNET_HEADER::MoreFragments);
  // The pieces are joined in reverse, since index 0 holds the end of the data.
  EXPECT_EQ(JoinBytes({Sent[2].Data, Sent[1].Data, Sent[0].Data}), Pattern(3000));
  // A receiver puts together only fragments with the same identification.
  EXPECT_EQ(Sent[0].Header.Identification, Sent[2].Header.Identification);
  EXPECT_EQ(Sent[0].Header.TimeToLive, 9);
  // Three frames still make one completed token, so its event is signalled once.
  EXPECT_EQ(Plain.Signals, 1);
  EXPECT_OK(Plain.Status);

  uint16_t Previous = Sent[0].Header.Identification;
  // Eleven bytes of options are padded to 12, which makes a header of 32. That leaves 1468 bytes
  // for data, rounded down to 1464 because a fragment that is not the last must hold a multiple of
  // 8. Twice 1464 therefore fills exactly two fragments.
  ASSERT_OK(User.Send(User.Prepare(Gateway, Pattern(2 * 1464), {7, 7, 4, 0, 0, 0, 0, 0x94, 4, 0, 0})));
  Sent = TakeSent();
  ASSERT_THAT(Sent, SizeIs(2));
  // The top bit of an option's type says that it is copied into every fragment. It is set in 0x94
  // and clear in 7, so the later fragment carries only the former.
  EXPECT_THAT(Sent[0].Options, ElementsAre(0x94, 4, 0, 0));
  // The header's length counts words of 4 bytes, hence the zero added at the end.
  EXPECT_THAT(Sent[1].Options, ElementsAre(7, 7, 4, 0, 0, 0, 0, 0x94, 4, 0, 0, 0));
  EXPECT_EQ(Sent[0].Header.Fragmentation, 1464 / 8);
  // Each datagram takes the next number. The cast lets the expectation wrap from 65535 to 0.
  EXPECT_EQ(Sent[0].Header.Identification, static_cast<uint16_t>(Previous + 1));
}

TEST_F(Ip4Output, TransmitChecksItsToken) {
  struct CASE {
    EFI_STATUS Expected;
    size_t Size;
    // Cases that differ only in size keep this default, which changes nothing.
    std::function<void(TOKEN&)> Edit = [](TOKEN&) {};
  };
  // Among the refusals are a total that differs from the sum of the fragments, broadcast and
  // multicast sources, and a gateway outside the subnet. The sizes sit on both sides of two
  // limits: 1480 + 20 fills a frame of 1500 that may not be split, and 65515 + 20 = 65535 is the
  // most that the 16-bit total length can hold.
  const CASE Cases[] = {
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.Event = nullptr; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.TxData.TotalDataLength = 9; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.SecondFragment.FragmentBuffer = nullptr; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.TxData.OptionsLength = 4; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.Override.SourceAddress = {10, 0, 2, 255}; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.Override.SourceAddress = {224, 0, 0, 1}; }},
      {EFI_INVALID_PARAMETER, 8, [](TOKEN& Token) { Token.Override.GatewayAddress = FarAway; }},
      {EFI_BAD_BUFFER_SIZE, 1481, [](TOKEN& Token) { Token.Override.DoNotFragment = true; }},
      {EFI_SUCCESS, 1480, [](TOKEN& Token) { Token.Override.DoNotFragment = true; }},
      {EFI_BAD_BUFFER_SIZE, 65516},
      {EFI_SUCCESS, 65515},
  };
  Ip4User User{Card, DefaultSettings};
  for (const CASE& Case : Cases) {
    TOKEN& Token = User.Prepare(Gateway, Pattern(Case.Size));
    // The override applies in every case, so the two successes also show that a zero source and a
    // zero gateway in it are accepted.
    Token.TxData.OverrideData = &Token.Override;
    Case.Edit(Token);
    EXPECT_EQ(User.Send(Token), Case.Expected) << "case " << &Case - Cases;
    // A refused token must have no effect: no frame leaves and its event stays silent, so the
    // caller may use it again at once.
    EXPECT_EQ(TakeSent().empty(), Failed(Case.Expected));
    EXPECT_EQ(Token.Signals, !Failed(Case.Expected));
  }
}

TEST_F(Ip4Output, ARawHeaderGoesOutAsItIsIfItLiesInItsFragment) {
  Ip4User User{Card, {.UseDefaultAddress = true, .RawData = true}};
  // The token names no destination, as the raw header holds it. Prepare leaves only the last byte
  // to the second fragment, so these 24 bytes are split into 23 and 1.
  auto Send = [&](uint8_t VersionAndLength, uint16_t Flags) {
    INTERNET_HEADER Header{VersionAndLength, 3, 0, 77, Flags, 5, 99, 0, FarAway, Gateway};
    return User.Send({}, JoinBytes({BytesOf(Header), Pattern(4)}));
  };
  // The low digit counts words of 4 bytes. 4 gives 16, less than the smallest header, and 6 gives
  // 24, which runs past the first fragment's 23 bytes. 5 gives 20 and fits, but is still refused
  // without DontFragment.
  EXPECT_EQ(Send(0x44, DontFragment), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Send(0x46, DontFragment), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Send(0x45, 0), EFI_INVALID_PARAMETER);
  EXPECT_OK(Send(0x45, DontFragment));
  DATAGRAM Sent = TakeSent().at(0);
  EXPECT_EQ(Sent.Header.Identification, 77);
  // The source is not the card's address, and a raw header keeps it all the same.
  EXPECT_EQ(Sent.Header.Source, FarAway);
  EXPECT_EQ(Sent.Data, Pattern(4));
}

TEST_F(Ip4Output, TheLongestPrefixWinsAcrossBothTables) {
  // With no answers, each frame stays queued and the ARP question shows which next hop was chosen.
  Cable->AnswersArp = false;
  Ip4User User{Card, DefaultSettings};
  // Cancelling with a null token takes back everything that waits. Without that, a second datagram
  // for the same hop would join the pending question and the wire would show no new one.
  auto NextHop = [&](EFI_IPv4_ADDRESS Destination) {
    EXPECT_OK(User.Send(Destination));
    EXPECT_OK(User.Ip->Cancel(User.Ip, nullptr));
    return TakeArpQuestions().at(0);
  };
  EXPECT_OK(User.Route(false, {10, 9, 9, 9}, {255, 0, 0, 0}, {10, 0, 2, 8}));
  EXPECT_EQ(User.Route(false, {10, 0, 0, 0}, {255, 0, 0, 0}, {10, 0, 2, 8}), EFI_ACCESS_DENIED);
  EXPECT_EQ(User.Route(false, {10, 0, 0, 0}, {255, 0, 255, 0}, Direct), EFI_INVALID_PARAMETER);
  EXPECT_EQ(User.Route(false, {10, 0, 0, 0}, {255, 0, 0, 0}, FarAway), EFI_INVALID_PARAMETER);
  // This default route belongs to the service's table, and an instance can delete only its own
  // routes.
  EXPECT_EQ(User.Route(true, {}, {}, Gateway), EFI_NOT_FOUND);

  // The mode data shows both tables as one, in rows of subnet, mask and gateway, with the longest
  // prefix first: 24 bits, 8 bits, then the default.
  EFI_IP4_MODE_DATA Mode = User.Mode();
  EXPECT_EQ(CopyOf(BytesOf(std::span{Mode.RouteTable, Mode.RouteCount})),
            JoinBytes({Frame{10, 0, 2, 0, 255, 255, 255, 0, 0, 0, 0, 0}, Frame{10, 0, 0, 0, 255, 0, 0, 0, 10, 0, 2, 8},
                       Frame{0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 2, 2}}));
  // The subnet's own route has no gateway, so ARP asks for the destination itself.
  EXPECT_EQ(NextHop({10, 0, 2, 77}), 77);
  // One destination is followed through the changes: the 8-bit route leads to 8, its removal falls
  // back to the default at 2, and a 16-bit route leads to 9.
  EXPECT_EQ(NextHop({10, 1, 2, 3}), 8);
  EXPECT_OK(User.Route(true, {10, 0, 0, 0}, {255, 0, 0, 0}, {10, 0, 2, 8}));
  EXPECT_EQ(NextHop({10, 1, 2, 3}), 2);
  EXPECT_OK(User.Route(false, {10, 1, 0, 0}, {255, 255, 0, 0}, {10, 0, 2, 9}));
  EXPECT_EQ(NextHop({10, 1, 2, 3}), 9);
  EXPECT_OK(User.Route(true, {10, 1, 0, 0}, {255, 255, 0, 0}, {10, 0, 2, 9}));
  // Of two routes as long, the instance's wins.
  EXPECT_OK(User.Route(false, {}, {}, {10, 0, 2, 9}));
  EXPECT_EQ(NextHop(FarAway), 9);
  EXPECT_OK(User.Route(true, {}, {}, {10, 0, 2, 9}));

  // The subnet's broadcast address needs no ARP, so the frame leaves although nothing answers.
  EXPECT_OK(User.Send({10, 0, 2, 255}));
  EXPECT_EQ(TakeSent().at(0).NextHop, EthernetBroadcast);

  // The instance's own cache does not outlast a gateway of the service's table.
  EXPECT_EQ(NextHop(FarAway), 2);
  EXPECT_OK(Set(Ip4Config2DataTypeGateway, EFI_IPv4_ADDRESS{10, 0, 2, 7}));
  EXPECT_EQ(NextHop(FarAway), 7);
  // Setting zero bytes removes the gateway. No route matches then, and the send fails at once
  // instead of waiting.
  EXPECT_OK(Config().SetData(&Config(), Ip4Config2DataTypeGateway, 0, nullptr));
  EXPECT_EQ(User.Send(FarAway), EFI_NOT_FOUND);
}

TEST_F(Ip4Output, FramesWaitForArpUntilItAnswersFailsOrTheyAreTakenBack) {
  Cable->AnswersArp = false;
  Ip4User User{Card, DefaultSettings};
  // Both references stay valid because the tokens live in a std::list. Each datagram makes two
  // fragments, 1480 and 520 bytes.
  TOKEN &Kept = User.Prepare(Gateway, Pattern(2000)), &Cancelled = User.Prepare(Gateway, Pattern(2000));
  ASSERT_OK(User.Send(Kept));
  // A token that is still pending cannot be queued a second time.
  EXPECT_EQ(User.Send(Kept), EFI_ACCESS_DENIED);
  ASSERT_OK(User.Send(Cancelled));
  // Two datagrams wait for the same hop, yet ARP asks once.
  EXPECT_THAT(TakeArpQuestions(), ElementsAre(2));
  EXPECT_OK(User.Ip->Cancel(User.Ip, &Cancelled));
  EXPECT_EQ(User.Ip->Cancel(User.Ip, &Cancelled), EFI_NOT_FOUND);
  EXPECT_EQ(Cancelled.Status, EFI_ABORTED);
  EXPECT_EQ(Kept.Status, EFI_NOT_READY);
  Cable->Inject(ArpFrame(ARP_PACKET::Reply, GatewayStation, CardStation));
  // Just the two fragments of Kept leave, so cancelling removed the whole of the other datagram.
  EXPECT_THAT(TakeSent(), SizeIs(2));
  EXPECT_OK(Kept.Status);

  EFI_IP4_CONFIG_DATA Hasty = DefaultSettings;
  // The timeout is in microseconds, so it runs out long before ARP gives up. The two users thus
  // see different errors for the same silent address.
  Hasty.TransmitTimeout = 1;
  Ip4User Impatient{Card, Hasty};
  ASSERT_OK(User.Send({10, 0, 2, 66}));
  ASSERT_OK(Impatient.Send({10, 0, 2, 66}));
  AdvanceTime(30s);
  EXPECT_EQ(User.Tokens.back().Status, EFI_NO_MAPPING);
  EXPECT_EQ(Impatient.Tokens.back().Status, EFI_ABORTED);
  // However a token ends, whether sent, cancelled or failed, it is signalled exactly once.
  for (const TOKEN& Token : User.Tokens) EXPECT_EQ(Token.Signals, 1);
}

TEST_F(Ip4Output, ConfigureKeepsTheAddressUntilItIsReset) {
  Ip4User User{Card};
  EXPECT_EQ(User.Send(Gateway), EFI_NOT_STARTED);
  EXPECT_EQ(User.Ip->Poll(User.Ip), EFI_NOT_STARTED);
  // In turn: a multicast address, the subnet's own address, a mask with a gap, an empty mask, and
  // a mask that leaves no host bits.
  const std::pair<EFI_IPv4_ADDRESS, EFI_IPv4_ADDRESS> Unfit[] = {{{224, 0, 0, 5}, StationMask},
                                                                 {{10, 0, 2, 0}, StationMask},
                                                                 {Ours, {255, 0, 255, 0}},
                                                                 {Ours, {}},
                                                                 {Ours, InternetBroadcast}};
  for (auto [Address, Mask] : Unfit)
    EXPECT_EQ(User.Configure({.StationAddress = Address, .SubnetMask = Mask}), EFI_INVALID_PARAMETER);

  EFI_IP4_CONFIG_DATA Own{.StationAddress = {10, 0, 2, 0}, .SubnetMask = {255, 255, 255, 254}};
  ASSERT_OK(User.Configure(Own));
  TOKEN& Pending = User.Listen();
  EXPECT_EQ(User.Ip->Receive(User.Ip, &Pending), EFI_ACCESS_DENIED);
  // Another address needs a reset first. The same address is accepted without one, but the tokens
  // that wait are aborted.
  EXPECT_EQ(User.Configure(DefaultSettings), EFI_ALREADY_STARTED);
  EXPECT_OK(User.Configure(Own));
  EXPECT_EQ(Pending.Status, EFI_ABORTED);

  EXPECT_OK(User.Ip->Configure(User.Ip, nullptr));
  EXPECT_FALSE(User.Mode().IsStarted);
  EXPECT_OK(User.Configure(DefaultSettings));
  EFI_IP4_MODE_DATA Mode = User.Mode();
  // The mode reports the address in use, not the zero that the settings held.
  EXPECT_EQ(Mode.ConfigData.StationAddress, Ours);
  EXPECT_EQ(Mode.MaxPacketSize, 1480u);
  EXPECT_EQ(Mode.IcmpTypeCount, 23u);
}

// Protects a datagram by putting its protocol in front of its data; protocol 4 is a tunnel.
struct FakeIpsec : EFI_IPSEC2_PROTOCOL {
  static constexpr uint8_t Protected = 50;
  static constexpr uint8_t Tunnel = 4;

  FakeIpsec() : EFI_IPSEC2_PROTOCOL{Thunk<&FakeIpsec::Process>} {}

  // Outbound, the datagram's protocol moves to the front of its data and 50 takes its place;
  // inbound undoes this. Data {1, 2} of protocol 253 becomes {253, 1, 2} of protocol 50. The
  // caller's fragment table is replaced by the single piece in Lent, with an event to signal when
  // it is done with it.
  EFI_STATUS Process(EFI_HANDLE, uint8_t, void* Header, uint8_t* Protocol, void**, uint32_t*,
                     EFI_IPSEC_FRAGMENT_DATA** Table, uint32_t* Count, EFI_IPSEC_TRAFFIC_DIR Direction,
                     EFI_EVENT* Recycle) {
    // ICMP passes untouched and without a recycle event, so a ping works and does not count in
    // Returned.
    if (*Protocol == INTERNET_HEADER::Icmp) return EFI_SUCCESS;
    if (Direction == EfiIPsecInBound && *Protocol != Protected) return EFI_ACCESS_DENIED;
    // std::exchange yields the old protocol and stores the new one in one step.
    Data = Direction == EfiIPsecOutBound ? Frame{std::exchange(*Protocol, Protected)} : Frame{};
    for (auto& Piece : std::span{*Table, *Count})
      Data = JoinBytes({Data, BytesAt(Piece.FragmentBuffer, Piece.FragmentLength)});
    if (Direction == EfiIPsecInBound) {
      *Protocol = Data.front();
      // The protocol's byte must go before Lent is filled, or the pointer and size would still
      // include it.
      Data.erase(Data.begin());
      // In a tunnel the data starts with a header of its own, so the outer one is wiped and the
      // inner one counts.
      if (*Protocol == Tunnel) memset(Header, 0, sizeof(INTERNET_HEADER));
    }
    Lent = {static_cast<uint32_t>(Data.size()), Data.data()};
    *Table = &Lent;
    *Count = 1;
    *Recycle = Returned.Event;
    return EFI_SUCCESS;
  }

  // One datagram can be out at a time, because the next one that is processed reuses this buffer
  // and Lent.
  Frame Data;
  EFI_IPSEC_FRAGMENT_DATA Lent{};
  // Used only for its event and its count of signals.
  TOKEN Returned;
};

TEST_F(Ip4Output, IpsecSeesBothDirectionsWhileItIsEnabled) {
  FakeIpsec Ipsec;
  auto Installed = InstalledProtocol::Install<EFI_IPSEC2_PROTOCOL>(nullptr, &Ipsec);
  Ip4User User{Card, DefaultSettings};
  EXPECT_TRUE(AnswersPing());
  // While IPsec is enabled, users are offered 54 bytes less, 1426 in all.
  EXPECT_EQ(User.Mode().MaxPacketSize, 1480u - 54);

  ASSERT_OK(User.Send(Gateway, {1, 2}));
  DATAGRAM Sent = TakeSent().at(0);
  EXPECT_EQ(Sent.Header.Protocol, FakeIpsec::Protected);
  EXPECT_THAT(Sent.Data, ElementsAre(TestProtocol, 1, 2));

  Frame Inner = DatagramFrame({{}, FarAway}, CardStation, {.Protocol = TestProtocol}, Frame{3});
  // This one comes unprotected, so Process refuses it and only the next two are delivered.
  Inject(Frame{9});
  Inject(Sent.Data, {.Protocol = FakeIpsec::Protected});
  Inject(JoinBytes({Frame{FakeIpsec::Tunnel}, ByteView{Inner}.subspan(sizeof(ETHERNET_HEADER))}),
         {.Protocol = FakeIpsec::Protected});
  auto Received = User.TakeReceived();
  ASSERT_THAT(Received, SizeIs(2));
  EXPECT_THAT(Received[0].Data, ElementsAre(1, 2));
  // The delivered header counts 20 + 2 bytes, without the protocol's byte that was on the wire.
  EXPECT_EQ(Received[0].Header.TotalLength, 22);
  EXPECT_THAT(Received[1].Data, ElementsAre(3));
  EXPECT_EQ(Received[1].Header.Source, FarAway);
  // One recycle for the datagram sent and one for each of the two delivered.
  EXPECT_EQ(Ipsec.Returned.Signals, 3);

  // The flag takes effect on the next send: a full 1480 bytes go out in one frame, unprotected.
  Ipsec.DisabledFlag = true;
  ASSERT_OK(User.Send(Gateway, Pattern(1480)));
  EXPECT_EQ(TakeSent().at(0).Data, Pattern(1480));
}

}  // namespace
