// Quillon's life as a driver, when memory runs out too, and the library that it shares with the other network drivers.
#include "firmware/host/ledger.h"
#include "network/common/address.h"
#include "network/common/controller.h"
#include "platform/base/device_path.h"
#include "platform/uefi/arp.h"
#include "platform/uefi/vlan_config.h"
#include "tests/ipv4/ipv4_fixture.h"

namespace {

// Follows the driver through connecting, disconnecting, unloading and failed allocations, then
// checks two library routines, the wait for media and the parser of IPv4 text. The driver tests
// act through boot services on Card and Image and judge the result by what still works: the
// service binding, a ping, the tokens of an Ip4User. Card is shared state, and the fixture's
// configuration calls go to whichever controller it holds.
class Ip4Driver : public Ip4Test {
 protected:
  bool Serves(EFI_HANDLE Controller) { return HasProtocol(Controller, EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid); }

  // Card stays on the controller asked about, so a test that needs the first card afterwards must
  // keep its own copy of the handle.
  std::u16string NameOf(EFI_HANDLE Controller) {
    Card = Controller;
    return ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(Get(Ip4Config2DataTypeInterfaceInfo))->Name;
  }

  // Each added card gets a wire of its own, so Cable still reaches the fixture's card alone.
  // Number ends the MAC address and has to differ from card to card.
  EFI_HANDLE AddCard(uint8_t Number) {
    EFI_HANDLE Added =
        Machine().Add<NetworkCard>(std::make_shared<SimulatedWire>(), ETHERNET_ADDRESS{2, 0, 0, 0, 0, Number}).Handle();
    EXPECT_OK(BootServices->ConnectController(Added, nullptr, nullptr, true));
    return Added;
  }
};

TEST_F(Ip4Driver, StartingAndStoppingAHundredTimesLeavesNothingBehind) {
  SetStaticAddress();
  // Leaves work of several kinds open when the driver is stopped: a joined group, an unsent
  // datagram, waiting receives, a packet in the user's hands, a queued one and half a reassembly.
  // An ASSERT leaves just this lambda, which is why the loop below also asks HasFailure.
  auto StopWhileBusy = [&] {
    ASSERT_TRUE(AnswersPing());
    Cable->AnswersArp = false;
    Ip4User User{Card, DefaultSettings}, Own{Card, {.StationAddress = {10, 0, 2, 99}, .SubnetMask = StationMask}};
    ASSERT_OK(User.Group(true, {224, 1, 1, 1}));
    ASSERT_OK(User.Send({10, 0, 2, 66}, Pattern(4000)));
    User.Listen();
    Own.Listen();
    Inject(Pattern(8));  // delivered, and never recycled
    Inject(Pattern(8));  // queued
    Inject(Pattern(8), {.Fragmentation = INTERNET_HEADER::MoreFragments});

    ASSERT_OK(BootServices->DisconnectController(Card, nullptr, nullptr));
    ASSERT_FALSE(Serves(Card));
    // User's oldest token is the send and Own's is its receive; both must be completed by the
    // stop, not forgotten.
    ASSERT_EQ(User.Tokens.front().Status, EFI_ABORTED);
    ASSERT_EQ(Own.Tokens.front().Status, EFI_ABORTED);
  };
  StopWhileBusy();
  // The mark follows one full round, so what is allocated once and kept doesn't count, and both
  // ends of the comparison are taken with the driver stopped.
  uint64_t Mark = Host::MarkLedger();
  for (int Round = 0; Round < 100 && !HasFailure(); ++Round) {
    Cable->AnswersArp = true;
    ASSERT_OK(BootServices->ConnectController(Card, nullptr, nullptr, true));
    StopWhileBusy();
  }
  EXPECT_THAT(Host::ListHeldSince(Mark), IsEmpty());
  EXPECT_OK(BootServices->UnloadImage(Image));
}

TEST_F(Ip4Driver, CanBeUnloadedWhileDhcpRuns) {
  ASSERT_OK(Set(Ip4Config2DataTypePolicy, Ip4Config2PolicyDhcp));
  auto* Binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Image);
  EXPECT_EQ(Binding->Start(Binding, Card, nullptr), EFI_ALREADY_STARTED);
  EXPECT_OK(BootServices->UnloadImage(Image));
  EXPECT_FALSE(Serves(Card));
  // A timer that outlived the unloaded image would fire within this time.
  AdvanceTime(100s);
}

TEST_F(Ip4Driver, LosingArpTakesTheAddressAndItsUsersButNotTheService) {
  SetStaticAddress();
  Ip4User User{Card, DefaultSettings};
  TOKEN& Pending = User.Listen();
  // Naming Image as the driver takes away its hold on the ARP handle alone; the card's own handle
  // is left as it is.
  ASSERT_OK(BootServices->DisconnectController(HandlesWith(EFI_ARP_PROTOCOL::Guid)->front(), Image, nullptr));
  EXPECT_EQ(Pending.Status, EFI_ABORTED);
  EXPECT_EQ(Address(), EFI_IPv4_ADDRESS{});
  SetStaticAddress();
  EXPECT_TRUE(AnswersPing());
}

TEST_F(Ip4Driver, InterfacesTakeTheLowestFreeName) {
  EFI_HANDLE First = Card, Second = AddCard(2);
  EXPECT_EQ(NameOf(First), u"eth0");
  EXPECT_EQ(NameOf(Second), u"eth1");
  {
    Ip4User User{First};
    // A child can be destroyed only through the service that created it, so Second refuses
    // First's. Image is no IPv4 child at all and gets a different error.
    EXPECT_EQ(RemoveServiceChild(Second, EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid, User.Child.Handle()).Status(),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(RemoveServiceChild(First, EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid, Image).Status(), EFI_UNSUPPORTED);
  }
  ASSERT_OK(BootServices->DisconnectController(First, nullptr, nullptr));
  // With First stopped, 0 is free again while Second still holds 1, so the third card becomes eth0
  // and the fourth eth2.
  EXPECT_EQ(NameOf(AddCard(3)), u"eth0");
  EXPECT_EQ(NameOf(AddCard(4)), u"eth2");
}

TEST_F(Ip4Driver, AVlanHasANameOfItsOwnAndLeavesRoomForItsTag) {
  auto* Vlans = *HandleProtocol<EFI_VLAN_CONFIG_PROTOCOL>(Card);
  ASSERT_OK(Vlans->Set(Vlans, 0x1A, 0));
  ConnectAll();
  // The VLAN's handle is the newest with this protocol and is taken from the end of the list.
  EFI_HANDLE Vlan = HandlesWith(EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid)->back();
  EXPECT_TRUE(*FormatNicMacString(Vlan) == u"525400123456\\001A");
  // 1500 bytes less 20 for the IPv4 header and 4 for the tag leave 1476.
  EXPECT_EQ(Ip4User{Vlan}.Mode().MaxPacketSize, 1476u);
}

TEST_F(Ip4Driver, StartsWholeOrNotAtAllWhenMemoryRunsOut) {
  SweepFaults({.Prepare =
                   [&] {
                     Boot();
                     SetStaticAddress();
                     ASSERT_OK(BootServices->UnloadImage(Image));
                     Image = LoadDriver("Quillon");
                   },
               .Work = [&] { BootServices->ConnectController(Card, nullptr, nullptr, false); },
               .Verify =
                   [&](bool) {
                     // If the service is there after the fault, it must work as it stands. If not,
                     // a second connect must succeed, which it can't when the failed start left
                     // something in the way. The address isn't set again, so it has to come from
                     // what was stored before the unload.
                     if (!Serves(Card)) ConnectAll();
                     EXPECT_TRUE(AnswersPing());
                     EXPECT_OK(BootServices->UnloadImage(Image));
                   }});
}

TEST_F(Ip4Driver, RunningOutOfMemoryLosesPacketsButNoTokenAndNotTheLink) {
  SetStaticAddress();
  Ip4User User{Card, DefaultSettings}, Other{Card, DefaultSettings};
  // Built before a fault is set, so that the test's own allocations here can't be the ones that
  // fail. The message has 8 + 2000 bytes and needs two frames.
  auto Fragments =
      FragmentFrames(GatewayStation, CardStation, {.Protocol = INTERNET_HEADER::Icmp}, EchoMessage({}, Pattern(2000)));
  for (FAULT_SPAN Span : {FAULT_SPAN::Once, FAULT_SPAN::FromThenOn}) {
    // Moves the failing allocation one further each round, until a round ends without reaching it.
    for (uint8_t Nth = 1; !HasFailure(); ++Nth) {
      TOKEN& Outgoing = User.Prepare({10, 0, 2, static_cast<uint8_t>(20 + Nth)}, Pattern(2000));
      TOKEN& Incoming = User.Listen();
      Host::InjectFault(FAULT::Allocation, Nth, Span);
      bool Taken = !Failed(User.Send(Outgoing));
      for (const Frame& Fragment : Fragments) Cable->Inject(Fragment);
      Inject(Pattern(8));
      bool Struck = Host::ClearFaults();

      AdvanceTime(10s);
      // Signals is a count and Taken a bool: an accepted token is signalled once, a refused one
      // not at all.
      EXPECT_EQ(Outgoing.Signals, Taken) << +Nth;
      size_t Sent =
          std::ranges::count_if(TakeSent(), [](const auto& Each) { return Each.Header.Protocol == TestProtocol; });
      if (Taken && !Failed(Outgoing.Status)) EXPECT_EQ(Sent, 2u) << +Nth;
      // The first packet may have been lost to the fault. This one comes with memory restored, so
      // Incoming has to complete by now, and just once.
      Inject(Pattern(8));
      EXPECT_EQ(Incoming.Signals, 1) << +Nth;
      EXPECT_TRUE(AnswersPing()) << +Nth;
      if (!Struck) break;
    }
  }
}

TEST_F(Ip4Driver, TheMediaWaitEndsWithTheLinkOrWithItsTime) {
  // Static, because GetInformation is a plain function pointer and its lambda can't capture.
  static int ReadingsUntilUp;
  EFI_ADAPTER_INFORMATION_PROTOCOL& Information = *Adapter;
  Information.GetInformation = [](auto*, const EFI_GUID*, void** Block, size_t* Size) {
    *Block = Make<EFI_ADAPTER_INFO_MEDIA_STATE>(--ReadingsUntilUp > 0 ? EFI_NOT_READY : EFI_SUCCESS)->Release();
    *Size = sizeof(EFI_ADAPTER_INFO_MEDIA_STATE);
    return EFI_SUCCESS;
  };
  // With ReadingsUntilUp at 4, three readings say not ready and the fourth says up. The outcomes
  // fit readings at 0, 100, 200 and 300 ms: 299 ms ends before the fourth, 300 ms just reaches it,
  // and 99 ms returns the first reading without a timeout.
  for (auto [Milliseconds, Outcome, Media] : {std::tuple{99, EFI_SUCCESS, EFI_NOT_READY},
                                              {299, EFI_TIMEOUT, EFI_NOT_READY},
                                              {300, EFI_SUCCESS, EFI_SUCCESS}}) {
    ReadingsUntilUp = 4;
    EFI_STATUS State;
    EXPECT_EQ(WaitForNetworkMedia(Card, Milliseconds * TicksPerMillisecond, State).Status(), Outcome) << Milliseconds;
    EXPECT_EQ(State, Media) << Milliseconds;
  }
}

TEST(Ipv4Text, HasFourPartsOfWhichSomeMayBeEmpty) {
  // An empty part counts as 0, leading zeros don't make a part octal, and one dot may follow the
  // fourth part.
  for (StringView Text : {u"1.0.3.4", u"1..3.4", u"001.0.3.4."})
    EXPECT_EQ(OrEmpty(ParseIpv4UnicodeText(Text)), (EFI_IPv4_ADDRESS{1, 0, 3, 4}));
  // The last part may not be empty. 4294967297 is 2^32 + 1 and would pass as 1 if the sum wrapped
  // in 32 bits.
  for (StringView Text :
       {u"", u"1.2.3", u"1.2.3.", u"1.2.3.4.5", u"1.2.3.256", u"1.2.3.4294967297", u"1.2.3.x", u"1.2.3.4 "})
    EXPECT_EQ(ParseIpv4UnicodeText(Text).Status(), EFI_INVALID_PARAMETER);
}

}  // namespace
