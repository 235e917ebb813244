// What Quillon makes of the frames that arrive: validation, reassembly, the instances' filters, ICMP and IGMP.
#include "firmware/host/ledger.h"
#include "platform/base/ipv4_address.h"
#include "tests/ipv4/ipv4_fixture.h"

namespace {

// Feeds frames to the driver over the simulated cable and looks at both ways out: what Ip4User
// instances receive and what goes back on the wire. Every Ip4Input test starts from a fresh boot
// with the static address set. The helpers give their packets correct checksums unless a test
// spoils them, so that a drop can be put down to the one thing changed. TakeReceived and TakeSent
// empty what they read, so each check sees only what came since the one before.
constexpr uint16_t More = INTERNET_HEADER::MoreFragments;
constexpr INTERNET_HEADER Icmp{.Protocol = INTERNET_HEADER::Icmp};
constexpr INTERNET_HEADER Igmp{.Protocol = INTERNET_HEADER::Igmp};

NETWORK_STATION GroupStation(EFI_IPv4_ADDRESS Group) {
  return {{0x01, 0x00, 0x5E, static_cast<uint8_t>(Group.Addr[1] & 0x7F), Group.Addr[2], Group.Addr[3]}, Group};
}

// ICMP and IGMP have theirs in the same place.
Frame WithChecksum(Frame Message) {
  // Bytes 2 and 3 must still be zero here, since the sum runs over the whole message.
  CopyBytes(ByteSpan{Message}.subspan(2), BytesOf(WireChecksum(Message)));
  return Message;
}

// An error quotes the header of a datagram that we are supposed to have sent, and Protocol goes
// into that quoted header, not into the one that carries the error. Parameter fills the four bytes
// behind the checksum, where a redirect names the new gateway.
Frame IcmpError(uint8_t Type, uint8_t Protocol, EFI_IPv4_ADDRESS Parameter = {}) {
  INTERNET_HEADER Offender{.Protocol = Protocol, .Source = Ours, .Destination = FarAway};
  return WithChecksum(JoinBytes({Frame{Type, 0, 0, 0}, BytesOf(Parameter), BytesOf(Offender)}));
}

class Ip4Input : public Ip4Test {
 protected:
  void SetUp() override {
    Boot();
    SetStaticAddress();
  }

  // A datagram with options, whose header the test may spoil before it gets its checksum.
  void InjectEdited(ByteView Options, ByteView Data, const std::function<void(INTERNET_HEADER&)>& Edit) {
    INTERNET_HEADER Header{.Protocol = TestProtocol, .Source = Gateway, .Destination = Ours};
    // The low four bits count the header in words of four bytes, so Options must be a multiple of
    // four long; eight bytes of them add 2.
    Header.VersionAndLength += Options.size() / 4;
    Header.TotalLength = Header.Length() + Data.size();
    // Runs after the lengths are filled in and before the sum is taken, so a spoiled field is
    // covered by a correct checksum and must be caught for itself. An Edit that sets the checksum
    // keeps its value.
    Edit(Header);
    if (Header.Checksum == 0) Header.Checksum = WireChecksum(JoinBytes({BytesOf(Header), Options}));
    ETHERNET_HEADER Ethernet{CardStation.Mac, GatewayStation.Mac, ETHERNET_HEADER::Ipv4};
    Cable->Inject(JoinBytes({BytesOf(Ethernet), BytesOf(Header), Options, Data}));
  }

  // Start is in bytes and must be a multiple of 8, because the field counts blocks of eight: 1400
  // is stored as 175.
  void InjectFragment(uint16_t Id, size_t Start, ByteView Data, bool Last, uint8_t Protocol = TestProtocol) {
    Inject(Data, {.Identification = Id, .Fragmentation = (Last ? 0 : More) | Start / 8, .Protocol = Protocol});
  }

  // The type and the group of each IGMP message that was sent.
  using IGMP_SENT = std::pair<int, EFI_IPv4_ADDRESS>;
  // Takes every datagram on the wire for IGMP, so a test must clear other traffic first. Each
  // message is also checked on the way for what all of them share.
  std::vector<IGMP_SENT> TakeIgmp() {
    std::vector<IGMP_SENT> Messages;
    for (const DATAGRAM& Sent : TakeSent()) {
      Messages.emplace_back(Sent.Data[0], *ReadAt<EFI_IPv4_ADDRESS>(Sent.Data, 4));
      EXPECT_EQ(Sent.Header.Destination,
                (Sent.Data[0] == 0x17 ? EFI_IPv4_ADDRESS{224, 0, 0, 2} : Messages.back().second));
      EXPECT_EQ(Sent.NextHop, GroupStation(Sent.Header.Destination).Mac);
      EXPECT_EQ(Sent.Header.TimeToLive, 1);
      // The router alert option, which makes routers look at a packet that isn't addressed to
      // them.
      EXPECT_THAT(Sent.Options, ElementsAre(0x94, 4, 0, 0));
      // Summed together with its own checksum, an intact message gives 0.
      EXPECT_EQ(WireChecksum(Sent.Data), 0);
    }
    return Messages;
  }

  // Tenths is the longest time an answer may take, in tenths of a second, so 50 allows five
  // seconds. The frame goes to all systems whatever Group is, and the same helper plays another
  // member's report.
  void InjectIgmp(uint8_t Type, uint8_t Tenths, EFI_IPv4_ADDRESS Group) {
    Inject(WithChecksum(JoinBytes({Frame{Type, Tenths, 0, 0}, BytesOf(Group)})), Igmp, GroupStation({224, 0, 0, 1}));
  }
};

TEST_F(Ip4Input, AnswersAnEchoRequestUnlessItsChecksumIsWrong) {
  Frame Request = EchoMessage({.Identifier = 7, .Sequence = 9}, Pattern(57));
  Inject(Request, Icmp);
  // Changed after the checksum was made, so the sum no longer fits. The single reply expected
  // below belongs to the first request.
  Request.back() ^= 1;
  Inject(Request, Icmp);

  auto Sent = TakeSent();
  ASSERT_THAT(Sent, SizeIs(1));
  EXPECT_EQ(Sent[0].Data, EchoMessage({.Type = ECHO_HEADER::Reply, .Identifier = 7, .Sequence = 9}, Pattern(57)));
  EXPECT_EQ(Sent[0].Header.TimeToLive, 64);
  EXPECT_EQ(Sent[0].Header.Source, Ours);
  EXPECT_EQ(Sent[0].NextHop, GatewayStation.Mac);
}

TEST_F(Ip4Input, ChecksHeadersAndOptions) {
  struct CASE {
    const char* Name;
    bool Delivered;
    Frame Options;
    std::function<void(INTERNET_HEADER&)> Edit = [](auto&) {};
  };
  // The packet is 25 bytes long without options, so 0x4F, a header of 60 bytes, runs past it. In a
  // route option the third byte points to the next slot, 4 being the first, and a pointer just
  // past the length means that none is left: 8 in a source route of length 7 is used up, while 4
  // still names a hop, and a host that doesn't forward must drop it.
  const CASE Cases[] = {
      {"plain", true},
      {"version 6", false, {}, [](auto& Header) { Header.VersionAndLength = 0x65; }},
      {"header of 16 bytes", false, {}, [](auto& Header) { Header.VersionAndLength = 0x44; }},
      {"header past the frame", false, {}, [](auto& Header) { Header.VersionAndLength = 0x4F; }},
      {"total inside the header", false, {}, [](auto& Header) { Header.TotalLength = 19; }},
      {"total past the frame", false, {}, [](auto& Header) { Header.TotalLength = 200; }},
      {"wrong checksum", false, {}, [](auto& Header) { Header.Checksum = 1; }},
      {"another host", false, {}, [](auto& Header) { Header.Destination.Addr[3] = 16; }},
      {"from a broadcast", false, {}, [](auto& Header) { Header.Source.Addr[3] = 255; }},
      {"anything behind the end", true, {1, 0, 9, 9}},
      {"option without a length", false, {1, 1, 1, 68}},
      {"option of length 0", false, {68, 0, 0, 0}},
      {"option past the header", false, {68, 5, 0, 0}},
      {"recorded route", true, {7, 7, 4, 0, 0, 0, 0, 0}},
      {"recorded route full", true, {7, 7, 8, 10, 0, 2, 2, 0}},
      {"route without a pointer", false, {1, 1, 7, 2}},
      {"pointer past the route", false, {7, 7, 12, 0, 0, 0, 0, 0}},
      {"source route used up", true, {0x83, 7, 8, 0, 0, 0, 0, 0}},
      {"source route to follow", false, {0x89, 7, 4, 0, 0, 0, 0, 0}},
  };
  Ip4User User{Card, DefaultSettings};
  for (const CASE& Case : Cases) {
    InjectEdited(Case.Options, Pattern(5), Case.Edit);
    auto Received = User.TakeReceived();
    // Delivered counts as 1 or 0 here. The ASSERT also guards the index below.
    ASSERT_EQ(Received.size(), Case.Delivered) << Case.Name;
    if (!Case.Delivered) continue;
    EXPECT_EQ(Received[0].Data, Pattern(5)) << Case.Name;
    EXPECT_EQ(Received[0].Options, Case.Options) << Case.Name;
    EXPECT_EQ(Received[0].Header.Source, Gateway) << Case.Name;
  }

  Frame Unsummed = DatagramFrame(GatewayStation, CardStation, {.Protocol = TestProtocol}, Pattern(5));
  // A checksum field of zero is taken as not filled in, and the datagram must still arrive.
  CopyBytes(ByteSpan{Unsummed}.subspan(sizeof(ETHERNET_HEADER) + offsetof(INTERNET_HEADER, Checksum)), Frame{0, 0});
  // 14 + 20 + 5 bytes are padded to the 60 of a short Ethernet frame. The 21 zeros must not show
  // up as data, so the total length has to decide.
  Unsummed.resize(60);
  Cable->Inject(Unsummed);
  EXPECT_EQ(User.TakeReceived().at(0).Data, Pattern(5)) << "no checksum, and padded";

  // The rest of that datagram still lies behind each of these in the link's buffer.
  for (size_t Size = 0; Size < sizeof(INTERNET_HEADER) + 5; ++Size)
    Cable->Inject(ByteView{Unsummed}.first(sizeof(ETHERNET_HEADER) + Size));
  // The sizes run from 0 to 24, always short of the 25 bytes that the header announces. A driver
  // that trusted the header over the frame's length would find the old bytes and deliver them.
  EXPECT_THAT(User.TakeReceived(), IsEmpty()) << "cut short";
}

// Where fragments overlap, the blocks that came first stand: "aa" and then " bb" give aab. A later
// fragment wins only if it covers earlier ones whole and reaches further, as "cccc" does over " a"
// and "  b"; "bb" over an equal "aa" changes nothing.
TEST_F(Ip4Input, ReassemblesFragmentsHoweverTheyOverlap) {
  // A fragment is a row of blocks of eight bytes, each filled with its letter; '$' marks the last.
  const std::pair<std::vector<std::string>, std::string> Cases[] = {
      {{"aa", "  b", "   c$"}, "aabc"},
      {{"   c$", "  b", "aa"}, "aabc"},
      {{"aa", "bb", "  c$"}, "aac"},
      {{" a", "  b", "cccc", "    d$"}, "ccccd"},
      {{"aa", " bb", "   c$"}, "aabc"},
      {{"  aa$", "bbb"}, "bbaa"},
      {{"aa", "  bb", " cc", "    d$"}, "aabbd"},
      {{"a", "  c$"}, ""},
      {{"a", "    x", "  c$"}, ""},  // as many bytes as it takes, but one block lies beyond the end
  };
  Ip4User User{Card, DefaultSettings};
  // Each case has its own Id, so what an unfinished one leaves behind can't join the next.
  for (uint16_t Id = 1; const auto& [Fragments, Whole] : Cases) {
    // Turns each letter into eight bytes and skips blanks and '$', so it serves for the rows and
    // for the expected whole: "  c$" gives eight bytes of c.
    auto Expand = [](std::string_view Blocks) {
      Frame Data;
      for (char Letter : Blocks)
        if (isalpha(Letter)) Data.insert(Data.end(), 8, Letter);
      return Data;
    };
    // The number of leading blanks is the offset in blocks, so "  b" starts at byte 16.
    for (const std::string& Row : Fragments)
      InjectFragment(Id, 8 * Row.find_first_not_of(' '), Expand(Row), Row.ends_with('$'));
    auto Received = User.TakeReceived();
    // A case that must stay unfinished expects "", which expands to the empty frame used when
    // nothing came.
    EXPECT_EQ(Received.empty() ? Frame{} : Received[0].Data, Expand(Whole)) << "case " << Id;
    if (!Received.empty()) {  // and its header is that of the whole datagram
      EXPECT_EQ(Received[0].Header.TotalLength, sizeof(INTERNET_HEADER) + Received[0].Data.size()) << "case " << Id;
      EXPECT_EQ(Received[0].Header.Fragmentation, 0) << "case " << Id;
      EXPECT_EQ(WireChecksum(BytesOf(Received[0].Header)), 0) << "case " << Id;
    }
    ++Id;
  }
}

TEST_F(Ip4Input, FragmentsOfAnotherProtocolBelongToAnotherDatagram) {
  constexpr uint8_t OtherProtocol = TestProtocol + 1;
  // One instance takes both protocols, so the order of arrival can be checked too.
  Ip4User User{Card, {.AcceptAnyProtocol = true, .UseDefaultAddress = true}};
  InjectFragment(5, 0, Frame(8, 'a'), false);
  // Same Id, same addresses and same offset as the fragment before. If the protocol weren't part
  // of the key, this would count as an overlap and the two would mix.
  InjectFragment(5, 0, Frame(8, 'b'), false, OtherProtocol);
  InjectFragment(5, 8, Frame(1, 'A'), true);
  InjectFragment(5, 8, Frame(1, 'B'), true, OtherProtocol);
  auto Received = User.TakeReceived();
  ASSERT_THAT(Received, SizeIs(2));
  EXPECT_EQ(Received[0].Header.Protocol, TestProtocol);
  EXPECT_EQ(Received[0].Data, JoinBytes({Frame(8, 'a'), Frame{'A'}}));
  EXPECT_EQ(Received[1].Header.Protocol, OtherProtocol);
  EXPECT_EQ(Received[1].Data, JoinBytes({Frame(8, 'b'), Frame{'B'}}));
}

// The limit of 65535 bytes includes the header: 65535 - 20 = 65515 bytes of data still fit, and
// with four bytes of options 65511.
TEST_F(Ip4Input, DropsADatagramThatWouldPass65535BytesWithItsHeader) {
  Ip4User User{Card, DefaultSettings};
  auto Arrives = [&](uint16_t Id, size_t Size, Frame FirstOptions) {
    Frame Data = Pattern(Size);
    // Only the first fragment carries the options, so the size of the whole header is known from
    // it and not from the others.
    InjectEdited(FirstOptions, ByteView{Data}.first(8), [&](auto& Header) {
      Header.Identification = Id;
      Header.Fragmentation = More;
    });
    // 8 and 1400 are both multiples of 8, so each Start can be written as a fragment offset.
    for (size_t Start = 8; Start < Size; Start += 1400)
      InjectFragment(Id, Start, ByteView{Data}.subspan(Start, std::min<size_t>(1400, Size - Start)),
                     Start + 1400 >= Size);
    auto Received = User.TakeReceived();
    return !Received.empty() && Received[0].Data == Data;
  };
  EXPECT_TRUE(Arrives(1, 65515, {}));
  EXPECT_FALSE(Arrives(2, 65516, {}));
  EXPECT_TRUE(Arrives(3, 65511, {1, 1, 1, 1}));
  EXPECT_FALSE(Arrives(4, 65512, {1, 1, 1, 1}));
}

TEST_F(Ip4Input, UnfinishedDatagramsGiveWayAndExpire) {
  Ip4User User{Card, DefaultSettings};
  // Sends the tail for a datagram whose first eight bytes came earlier. If those are gone, the
  // tail stays behind as an unfinished datagram of its own.
  auto CanBeFinished = [&](uint16_t Id) {
    InjectFragment(Id, 8, Pattern(1), true);
    return !User.TakeReceived().empty();
  };
  for (uint16_t Id = 1; Id <= 100; ++Id) InjectFragment(Id, 0, Pattern(8), false);
  // With a hundred begun, the oldest has had to give way while the newest is still held.
  EXPECT_FALSE(CanBeFinished(1));
  EXPECT_TRUE(CanBeFinished(100));
  AdvanceTime(118s);
  // Still held after 118 seconds but gone after 121, so the lifetime lies between the two.
  EXPECT_TRUE(CanBeFinished(99));
  AdvanceTime(3s);
  EXPECT_FALSE(CanBeFinished(98));

  size_t Before = Host::PoolBytesInUse();
  Frame Data = Pattern(1480);
  // Forty datagrams of 41 fragments each bring about 2.4 million bytes, none of them ever
  // complete. That is twice the bound below, so the driver has to let go of some.
  for (uint16_t Id = 200; Id < 240; ++Id)
    for (size_t Start = 0; Start < 60000; Start += Data.size()) InjectFragment(Id, Start, Data, false);
  EXPECT_LT(Host::PoolBytesInUse() - Before, 1200 * 1024u);
}

// Idle never listens, so its packets pile up, and without ARP the echo replies have no address to
// go to. Each half brings 3000 * 1408 = 4224000 bytes, a little more than 4 MiB, so keeping either
// in full would break the bound.
TEST_F(Ip4Input, PeersCannotFillTheMemoryWithPacketsOrAnswers) {
  Ip4User Idle{Card, DefaultSettings};
  Cable->AnswersArp = false;
  size_t Before = Host::PoolBytesInUse();
  Frame Echo = EchoMessage({}, Pattern(1400));
  for (int Round = 0; Round < 3000; ++Round) {
    Inject(Echo);
    Inject(Echo, Icmp);
  }
  EXPECT_LT(Host::PoolBytesInUse() - Before, 4 * 1024 * 1024u);
}

TEST_F(Ip4Input, EachInstanceGetsWhatItsFilterAccepts) {
  constexpr EFI_IPv4_ADDRESS Group{224, 1, 1, 1};
  struct CASE {
    std::function<void(EFI_IP4_CONFIG_DATA&)> Edit;
    std::string Expected;
  };
  // Ours, of another Protocol, Broadcast to the subnet and to All, to a Group, to a Stranger, and two ICMP errors.
  const CASE Cases[] = {
      {[](auto&) {}, "O"},
      {[](auto& Filter) { Filter.AcceptAnyProtocol = true; }, "OP!!"},
      {[](auto& Filter) { Filter.AcceptBroadcast = true; }, "OBA"},
      {[](auto& Filter) { Filter.AcceptIcmpErrors = true; }, "O!"},
      {[](auto& Filter) { Filter.ReceiveTimeout = UINT32_MAX; }, ""},
      {[](auto& Filter) {
         Filter = {.DefaultProtocol = TestProtocol, .StationAddress = {10, 0, 2, 99}, .SubnetMask = StationMask};
       },
       "S"},
      {[](auto&) {}, "OG"},
  };
  // A list leaves its elements in place while more are added.
  std::list<Ip4User> Users;
  for (const CASE& Case : Cases) {
    EFI_IP4_CONFIG_DATA Filter = DefaultSettings;
    Case.Edit(Filter);
    Users.emplace_back(Card, Filter);
  }
  // The last instance has the first one's filter, so the G it gets is due to the group alone.
  ASSERT_OK(Users.back().Group(true, Group));

  constexpr INTERNET_HEADER Test{.Protocol = TestProtocol};
  // All packets are sent before any instance is read, so one packet has to reach several of them.
  Inject(Frame{'O'});
  Inject(Frame{'P'}, {.Protocol = 99});
  Inject(Frame{'B'}, Test, {EthernetBroadcast, {10, 0, 2, 255}});
  Inject(Frame{'A'}, Test, {EthernetBroadcast, InternetBroadcast});
  Inject(Frame{'G'}, Test, GroupStation(Group));
  Inject(Frame{'S'}, Test, {CardStation.Mac, {10, 0, 2, 99}});
  Inject(IcmpError(3, TestProtocol), Icmp);
  Inject(IcmpError(11, 99), Icmp);
  for (auto User = Users.begin(); const CASE& Case : Cases) {
    std::string Letters;
    // An error is shown by its status, because its data is no letter of ours.
    for (const DATAGRAM& Got : User++->TakeReceived()) Letters += Got.Status == EFI_ICMP_ERROR ? '!' : Got.Data[0];
    EXPECT_EQ(Letters, Case.Expected) << "case " << &Case - Cases;
  }
}

TEST_F(Ip4Input, APromiscuousInstanceOpensTheCardAndARawOneGetsTheHeader) {
  Ip4User Spy{Card, {.AcceptPromiscuous = true, .UseDefaultAddress = true, .RawData = true}};
  // Neither the MAC nor the IP address is ours, and the protocol isn't asked for either; the
  // promiscuous setting alone must let it through.
  Frame Foreign = DatagramFrame(GatewayStation, {{2, 0, 0, 0, 0, 9}, FarAway}, {.Protocol = 99}, Pattern(40));
  Cable->Inject(Foreign);
  // Raw data starts at the IPv4 header, so 20 + 40 bytes are expected.
  EXPECT_EQ(Spy.TakeReceived().at(0).Data, CopyOf(ByteView{Foreign}.subspan(sizeof(ETHERNET_HEADER))));

  // The same frame must now stay out although any protocol is accepted. The ping shows that the
  // card still hears its own traffic.
  ASSERT_OK(Spy.Configure({.AcceptAnyProtocol = true, .UseDefaultAddress = true}));
  Cable->Inject(Foreign);
  EXPECT_THAT(Spy.TakeReceived(), IsEmpty());
  EXPECT_TRUE(AnswersPing());
}

TEST_F(Ip4Input, UndeliveredPacketsLastAsLongAsTheReceiveTimeOut) {
  EFI_IP4_CONFIG_DATA Hasty = DefaultSettings;
  // This is one microsecond, but the test waits 1100 ms and so doesn't ask for a prompt drop. Both
  // instances get the same packet, and its end in one must not touch the other.
  Hasty.ReceiveTimeout = 1;
  Ip4User Patient{Card, DefaultSettings}, Impatient{Card, Hasty};
  Inject(Pattern(8));
  AdvanceTime(1100ms);
  EXPECT_THAT(Impatient.TakeReceived(), IsEmpty());
  EXPECT_THAT(Patient.TakeReceived(), SizeIs(1));
}

TEST_F(Ip4Input, OnlyTheGatewayInUseCanRedirectToANeighbour) {
  constexpr NETWORK_STATION Better{{2, 0, 0, 0, 0, 7}, {10, 0, 2, 7}};
  Ip4User User{Card, DefaultSettings};
  // Better's ARP reply is put on the wire after each send, because a datagram routed to Better
  // would otherwise wait for its address.
  auto NextHop = [&] {
    EXPECT_OK(User.Send(FarAway));
    Cable->Inject(ArpFrame(ARP_PACKET::Reply, Better, CardStation));
    return TakeSent().at(0).NextHop;
  };
  EXPECT_EQ(NextHop(), GatewayStation.Mac);
  // Neither of these two may change the route: the first comes from a station that isn't our
  // gateway, the second names a gateway outside our subnet.
  Cable->Inject(DatagramFrame(Better, CardStation, Icmp, IcmpError(5, TestProtocol, Better.Address)));
  Inject(IcmpError(5, TestProtocol, {10, 0, 3, 7}), Icmp);
  EXPECT_EQ(NextHop(), GatewayStation.Mac);
  Inject(IcmpError(5, TestProtocol, Better.Address), Icmp);
  EXPECT_EQ(NextHop(), Better.Mac);

  // The redirect lasts until 63 later destinations have come into its bucket of the cache, one of 31.
  auto Bucket = [](uint32_t Destination) { return (Destination ^ ToNumber(Ours)) % 31; };
  // Sends to Count destinations that share FarAway's bucket. The search starts from the same
  // address in every call, so Crowd(63) repeats the 62 from before and adds a single new one, the
  // one that pushes the redirect out.
  auto Crowd = [&](int Count) {
    for (uint32_t Other = ToNumber(FarAway) + 1; Count != 0; ++Other) {
      if (Bucket(Other) != Bucket(ToNumber(FarAway))) continue;
      EXPECT_OK(User.Send(ToAddress(Other)));
      --Count;
    }
    // Clears the wire, since NextHop looks at the first datagram it finds.
    TakeSent();
  };
  Crowd(62);
  EXPECT_EQ(NextHop(), Better.Mac);
  Crowd(63);
  EXPECT_EQ(NextHop(), GatewayStation.Mac);
}

TEST_F(Ip4Input, GroupsAreAnnouncedOnceAndShareTheirMacAddresses) {
  // The two share a MAC address, as only the first byte differs.
  constexpr EFI_IPv4_ADDRESS Group{224, 1, 1, 1}, Twin{225, 1, 1, 1};
  Ip4User First{Card, DefaultSettings}, Second{Card, DefaultSettings};
  EXPECT_EQ(First.Group(true, FarAway), EFI_INVALID_PARAMETER);
  EXPECT_EQ(First.Group(false, Group), EFI_NOT_FOUND);
  EXPECT_OK(First.Group(true, Group));
  EXPECT_EQ(First.Group(true, Group), EFI_ALREADY_STARTED);
  EXPECT_OK(Second.Group(true, Group));
  EXPECT_OK(Second.Group(true, Twin));
  // Second is still a member, so no leave message may go out; the wire shows just one report for
  // each group.
  EXPECT_OK(First.Group(false, Group));
  EXPECT_THAT(TakeIgmp(), ElementsAre(IGMP_SENT{0x16, Group}, IGMP_SENT{0x16, Twin}));
  EXPECT_OK(Second.Group(false, Group));
  EXPECT_THAT(TakeIgmp(), ElementsAre(IGMP_SENT{0x17, Group}));

  // Group has been left, but its MAC address is Twin's too and must stay open on the card.
  Inject(Pattern(8), {.Protocol = TestProtocol}, GroupStation(Twin));
  EXPECT_THAT(Second.TakeReceived(), SizeIs(1));
  // The report of a join is repeated once, and only for Twin, which still has a member.
  AdvanceTime(30s);
  EXPECT_THAT(TakeIgmp(), ElementsAre(IGMP_SENT{0x16, Twin}));
}

TEST_F(Ip4Input, QueriesAreAnsweredInTimeAndInTheQueriersVersion) {
  constexpr EFI_IPv4_ADDRESS Group{224, 1, 1, 1};
  Ip4User User{Card, DefaultSettings};
  ASSERT_OK(User.Group(true, Group));
  // Drops the report that the join sent.
  TakeSent();
  auto SentWithin = [&](Host::Duration Time) {
    AdvanceTime(Time);
    return TakeIgmp();
  };

  // A general query is answered for each group but the all-systems one, which every host is in; a query of that
  // group by itself, for none.
  InjectIgmp(0x11, 50, {});
  EXPECT_THAT(SentWithin(10s), ElementsAre(IGMP_SENT{0x16, Group}));
  InjectIgmp(0x11, 50, {224, 0, 0, 1});
  EXPECT_THAT(SentWithin(10s), IsEmpty());
  InjectIgmp(0x11, 25, Group);
  // The second query allows 20 seconds, but the 2.5 of the first still hold and must not be put
  // off.
  InjectIgmp(0x11, 200, Group);
  EXPECT_THAT(SentWithin(2s), ElementsAre(IGMP_SENT{0x16, Group}));
  // A response time of 0 marks a query of IGMP version 1, so the report has to be of type 0x12.
  // Ten seconds are allowed for it, and here it uses more than eight.
  InjectIgmp(0x11, 0, Group);
  EXPECT_THAT(SentWithin(8s), IsEmpty());
  EXPECT_THAT(SentWithin(2s), ElementsAre(IGMP_SENT{0x12, Group}));

  // The old querier is forgotten; and another member that answers first relieves us, of the leave message too.
  AdvanceTime(400s);
  InjectIgmp(0x11, 10, Group);
  EXPECT_THAT(SentWithin(1s), ElementsAre(IGMP_SENT{0x16, Group}));
  InjectIgmp(0x11, 50, Group);
  InjectIgmp(0x16, 0, Group);
  EXPECT_THAT(SentWithin(10s), IsEmpty());
  // The last report for the group was the other member's, so the group lives on without us.
  EXPECT_OK(User.Group(false, Group));
  EXPECT_THAT(TakeIgmp(), IsEmpty());
}

}  // namespace
