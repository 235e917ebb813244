// What stands below IPv4: the card and its wires, deferred calls, managed network, VLANs, ARP and DHCP4.
#include <gmock/gmock.h>

#include <numeric>

#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "firmware/host/network/user_network.h"
#include "platform/uefi/arp.h"
#include "platform/uefi/deferred_call.h"
#include "platform/uefi/dhcp4.h"
#include "platform/uefi/managed_network.h"
#include "platform/uefi/vlan_config.h"
#include "shell/lib/network_media.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/network_namespace.h"
#include "tests/network_services/service_child.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t TestType = 0x88B5;
constexpr ETHERNET_ADDRESS GroupMac{0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
constexpr NETWORK_STATION Stranger{{2, 0, 0, 0, 0, 9}, {10, 0, 2, 99}};
constexpr uint8_t RootPath = 17;

Frame TestFrame(ETHERNET_ADDRESS To, uint8_t Mark, uint16_t Type = TestType,
                ETHERNET_ADDRESS From = GatewayStation.Mac) {
  return JoinBytes({BytesOf(ETHERNET_HEADER{To, From, Type}), BytesOf(Mark)});
}

// One Token and one Done serve both directions, so a Receive or Transmit has to be over before the
// next begins. Send expects its transmission to finish within the call, and TakeMarks cancels what
// it leaves queued.
struct MANAGED_CHILD : ChildOf<EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL, EFI_MANAGED_NETWORK_PROTOCOL> {
  explicit MANAGED_CHILD(EFI_HANDLE Controller) : ChildOf(Controller) { EXPECT_OK((*this)->Configure(*this, &Config)); }

  // The first data byte of each frame that is waiting.
  std::vector<int> TakeMarks() {
    std::vector<int> Marks;
    // With a frame waiting, Receive completes at once and signals Done. With none, the token stays
    // queued and Check is false, which ends the loop; Cancel then completes it with EFI_ABORTED.
    while (!Failed((*this)->Receive(*this, &Token)) && Done.Check()) {
      Marks.push_back(*static_cast<uint8_t*>(Token.Packet.RxData->PacketData));
      BootServices->SignalEvent(Token.Packet.RxData->RecycleEvent);
    }
    EXPECT_OK((*this)->Cancel(*this, &Token));
    EXPECT_TRUE(Done.Check() && Token.Status == EFI_ABORTED);
    return Marks;
  }

  EFI_STATUS Send(Frame Data) {
    EFI_MAC_ADDRESS To = GatewayStation.Mac.Padded();
    auto Size = static_cast<uint32_t>(Data.size());
    // No source address means that of the child, and a header length of 0 lets the service write
    // the header. Description and Data live only as long as this call.
    EFI_MANAGED_NETWORK_TRANSMIT_DATA Description{&To, nullptr, TestType, Size, 0, 1, {{Size, Data.data()}}};
    Token.Packet.TxData = &Description;
    TRY((*this)->Transmit(*this, &Token));
    return Done.Check() ? Token.Status : EFI_NOT_READY;
  }

  EFI_MANAGED_NETWORK_CONFIG_DATA Config{0, 0, TestType, true, true, true};
  // Must stand before Token, whose initializer takes its handle.
  Event Done = Event::Create().value();
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN Token{Done.Get()};
};

struct ARP_CHILD : ChildOf<EFI_ARP_SERVICE_BINDING_PROTOCOL, EFI_ARP_PROTOCOL> {
  explicit ARP_CHILD(EFI_HANDLE Controller) : ChildOf(Controller) {
    EFI_ARP_CONFIG_DATA Config{ETHERNET_HEADER::Ipv4, 4, &CardStation.Address};
    EXPECT_OK((*this)->Configure(*this, &Config));
  }

  // Ends the child while Done and Answer still exist. The base's destructor would run after these
  // members are gone, and a request still pending holds pointers to them.
  ~ARP_CHILD() { Destroy(); }

  // EFI_NOT_READY means that the request is under way: Answer is filled in and Done signalled
  // later. A known address is answered at once with success.
  EFI_STATUS Ask(EFI_IPv4_ADDRESS Address) { return (*this)->Request(*this, &Address, Done.Get(), &Answer); }

  Event Done = Event::Create().value();
  ETHERNET_ADDRESS Answer{};
};

struct DHCP_CHILD : ChildOf<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL> {
  using ChildOf::ChildOf;

  // Without an event, Start returns only when the client has its lease or has failed; with one, it
  // returns at once and signals the event at the end.
  EFI_STATUS Start(EFI_DHCP4_CONFIG_DATA Config = {}, EFI_EVENT Done = nullptr) {
    TRY((*this)->Configure(*this, &Config));
    return (*this)->Start(*this, Done);
  }

  EFI_DHCP4_MODE_DATA Mode() {
    EFI_DHCP4_MODE_DATA Data;
    EXPECT_OK((*this)->GetModeData(*this, &Data));
    return Data;
  }
};

std::string OptionText(EFI_DHCP4_PROTOCOL* Client, EFI_DHCP4_PACKET* Packet, uint8_t Code) {
  // Parse is asked first for the number of options, which it gives with EFI_BUFFER_TOO_SMALL, then
  // for the options themselves. An option that is absent and one that is empty both give "".
  uint32_t Count = 0;
  EXPECT_EQ(Client->Parse(Client, Packet, &Count, nullptr), EFI_BUFFER_TOO_SMALL);
  std::vector<EFI_DHCP4_PACKET_OPTION*> Options(Count);
  EXPECT_OK(Client->Parse(Client, Packet, &Count, Options.data()));
  for (auto* Option : Options)
    if (Option->OpCode == Code) return {reinterpret_cast<char*>(Option->Data), Option->Length};
  return "";
}

class LinkServices : public MachineTest {
 protected:
  LinkServices() { PlugIn(); }

  void PlugIn() {
    Card = &Machine().Add<NetworkCard>(Cable);
    LoadServices();
    ConnectAll();
  }

  EFI_VLAN_CONFIG_PROTOCOL* Vlans() { return HandleProtocol<EFI_VLAN_CONFIG_PROTOCOL>(Card->Handle()).value(); }

  // Asks for the card's path plus a VLAN node. Without such a VLAN the best match is the card
  // itself, with that node left over, so a remainder means null.
  EFI_HANDLE VlanHandle(uint16_t VlanId) {
    DevicePath Path = DevicePath::From(DevicePathOf(Card->Handle()).value()).value();
    EXPECT_OK(Path.AppendNode(VLAN_DEVICE_PATH{.VlanId = VlanId}));
    auto Found = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path).value();
    return Found.Rest.empty() ? Found.Handle : nullptr;
  }

  // Flattens the entries to id, priority, id, priority: 5, 3 is VLAN 5 with priority 3. With no
  // VLAN the result is empty. The array that Find allocates is the caller's to free, so a Vector
  // takes it over.
  std::vector<int> ListedVlans() {
    uint16_t Count = 0;
    EFI_VLAN_FIND_DATA* Entries = nullptr;
    Vlans()->Find(Vlans(), nullptr, &Count, &Entries);
    std::vector<int> Numbers;
    for (auto [VlanId, Priority] : Vector<EFI_VLAN_FIND_DATA>::Adopt(Entries, Count))
      Numbers.insert(Numbers.end(), {VlanId, Priority});
    return Numbers;
  }

  std::shared_ptr<SimulatedWire> Cable = std::make_shared<SimulatedWire>();
  NetworkCard* Card;
};

TEST_F(LinkServices, DeferredCallsRunInOrderWhenDispatchedOrWhenThePriorityFalls) {
  static std::string Trace;
  auto* Calls = LocateProtocol<DEFERRED_CALL_PROTOCOL>().value();
  auto Queue = [&](const char* Name) {
    auto Note = [](void* Text) { Trace += static_cast<char*>(Text); };
    EXPECT_OK(Calls->Queue(Calls, TPL_CALLBACK, Note, const_cast<char*>(Name)));
  };
  {
    RaisedTpl Callback{TPL_CALLBACK};
    {
      RaisedTpl Notify{TPL_NOTIFY};
      Queue("a");
      Queue("b");
      // The calls are queued for TPL_CALLBACK and cannot run while the level is above it.
      EXPECT_EQ(Calls->Dispatch(Calls), EFI_NOT_FOUND);
    }
    EXPECT_OK(Calls->Dispatch(Calls));
    // No Dispatch follows for this one: it runs when Callback goes out of scope and the level
    // falls.
    Queue("c");
    EXPECT_EQ(Trace, "ab");
  }
  EXPECT_EQ(std::exchange(Trace, ""), "abc");
}

TEST_F(LinkServices, EachChildGetsTheFramesThatItAskedFor) {
  MANAGED_CHILD Plain{Card->Handle()}, Member{Card->Handle()}, Sniffer{Card->Handle()};
  // Only the low 23 bits of a group go into its MAC address, so 129 (0x81) becomes 0x01 and the
  // result equals GroupMac.
  EFI_IP_ADDRESS Group{.v4 = {239, 129, 2, 3}};
  EFI_MAC_ADDRESS Mac;
  ASSERT_OK(Member->McastIpToMac(Member, false, &Group, &Mac));
  ASSERT_OK(Member->Groups(Member, true, &Mac));
  EXPECT_EQ(Member->Groups(Member, true, &Mac), EFI_ALREADY_STARTED);
  Sniffer.Config = {.EnablePromiscuousReceive = true};
  ASSERT_OK(Sniffer->Configure(Sniffer, &Sniffer.Config));

  // Plain accepts multicast but joined no group, so it misses 3. Frame 4 is for another station
  // and 5 of another type, which only Sniffer takes. Frame 6 is tagged for VLAN 7, which does not
  // exist, and reaches nobody.
  for (const Frame& Each : {TestFrame(CardStation.Mac, 1), TestFrame(EthernetBroadcast, 2), TestFrame(GroupMac, 3),
                            TestFrame(Stranger.Mac, 4), TestFrame(CardStation.Mac, 5, TestType + 1),
                            WithTag(TestFrame(CardStation.Mac, 6), 7)})
    Cable->Inject(Each);
  EXPECT_THAT(Plain.TakeMarks(), ElementsAre(1, 2));
  EXPECT_THAT(Member.TakeMarks(), ElementsAre(1, 2, 3));
  EXPECT_THAT(Sniffer.TakeMarks(), ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(LinkServices, AFloodIsBoundedAndAFrameMayOutliveItsChild) {
  uint64_t Mark = Host::MarkLedger();
  EFI_MANAGED_NETWORK_RECEIVE_DATA* Kept;
  {
    MANAGED_CHILD Child{Card->Handle()};
    for (int Count = 0; Count < 1000; ++Count) Cable->Inject(TestFrame(CardStation.Mac, 7));
    ASSERT_OK(Child->Receive(Child, &Child.Token));
    ASSERT_TRUE(Child.Done.Check());
    Kept = Child.Token.Packet.RxData;
    // With the frame already kept, 256 of the 1000 were queued and the rest dropped.
    EXPECT_EQ(Child.TakeMarks().size(), 255u);
  }
  EXPECT_EQ(*static_cast<uint8_t*>(Kept->PacketData), 7);
  // The frame outlives Child and is freed only by this signal; without it the ledger would still
  // list it.
  BootServices->SignalEvent(Kept->RecycleEvent);
  EXPECT_THAT(Host::ListHeldSince(Mark), IsEmpty());
}

TEST_F(LinkServices, ACardWithoutAnInterruptIsPolled) {
  // The driver is stopped before SetInformation is replaced and started after it, so that its
  // start meets the refusal.
  ASSERT_OK(BootServices->DisconnectController(Card->Handle(), nullptr, nullptr));
  static_cast<EFI_ADAPTER_INFORMATION_PROTOCOL*>(Card)->SetInformation = Always<EFI_UNSUPPORTED>;
  ConnectAll();
  MANAGED_CHILD Child{Card->Handle()};
  Cable->Inject(TestFrame(CardStation.Mac, 1));
  EXPECT_THAT(Child.TakeMarks(), IsEmpty());
  AdvanceTime(10ms);
  EXPECT_THAT(Child.TakeMarks(), ElementsAre(1));
}

TEST_F(LinkServices, AVlanIsAnInterfaceOfItsOwnThatLastsOverAReboot) {
  ASSERT_OK(Vlans()->Set(Vlans(), 5, 1));
  ASSERT_OK(Vlans()->Set(Vlans(), 4094, 0));
  // Changes VLAN 5 in place: it keeps its position ahead of 4094 and takes priority 3. Ids end at
  // 4094 and priorities at 7, so the next two calls are refused.
  ASSERT_OK(Vlans()->Set(Vlans(), 5, 3));
  EXPECT_EQ(Vlans()->Set(Vlans(), 4095, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Vlans()->Set(Vlans(), 6, 8), EFI_INVALID_PARAMETER);
  Reboot();
  PlugIn();
  EXPECT_THAT(ListedVlans(), ElementsAre(5, 3, 4094, 0));
  {
    MANAGED_CHILD Untagged{Card->Handle()}, Tagged{VlanHandle(5)};
    Frame Plain = TestFrame(GatewayStation.Mac, 1, TestType, CardStation.Mac);
    EXPECT_OK(Untagged.Send({1}));
    EXPECT_OK(Tagged.Send({1}));
    ASSERT_OK(Vlans()->Set(Vlans(), 0, 7));
    EXPECT_OK(Untagged.Send({1}));
    // A tag is the priority shifted left by 13, plus the id: 3 and 5 give 0x6005. Setting VLAN 0
    // to priority 7 makes even the untagged interface send a tag, 0xE000.
    EXPECT_THAT(Cable->TakeSent(), ElementsAre(Plain, WithTag(Plain, 0x6005), WithTag(Plain, 0xE000)));
    EXPECT_OK(Tagged.Send(Frame(1500)));
    EXPECT_EQ(Tagged.Send(Frame(1501)), EFI_INVALID_PARAMETER);

    // Each frame is marked with its VLAN. Id 0 carries only a priority and belongs to the untagged
    // interface; 6 has no interface.
    for (uint8_t VlanId : {0, 5, 6}) Cable->Inject(WithTag(TestFrame(CardStation.Mac, VlanId), 0x2000 | VlanId));
    EXPECT_THAT(Untagged.TakeMarks(), ElementsAre(0));
    EXPECT_THAT(Tagged.TakeMarks(), ElementsAre(5));
  }
  ASSERT_OK(BootServices->DisconnectController(Card->Handle(), nullptr, VlanHandle(5)));
  EXPECT_FALSE(VlanHandle(5));
  ConnectAll();
  EXPECT_TRUE(VlanHandle(5));

  for (uint16_t VlanId : {5, 0, 4094}) EXPECT_OK(Vlans()->Remove(Vlans(), VlanId));
  EXPECT_EQ(Vlans()->Remove(Vlans(), 5), EFI_NOT_FOUND);
  EXPECT_FALSE(VlanHandle(5));
  Reboot();
  PlugIn();
  EXPECT_THAT(ListedVlans(), IsEmpty());
}

TEST_F(LinkServices, AVlanThatCannotBeStoredOrBuiltIsNotAdded) {
  for (FAULT Kind : {FAULT::VariableWrite, FAULT::Allocation}) {
    EFI_STATUS Status;
    // A struck call has to fail and leave neither interface nor entry; an unstruck one has to
    // leave both.
    auto Verify = [&](bool Struck) {
      EXPECT_EQ(Failed(Status), Struck);
      EXPECT_EQ(VlanHandle(5) == nullptr, Struck);
      EXPECT_EQ(ListedVlans().empty(), Struck);
    };
    EXPECT_GT(SweepFaults({Kind, [&] { PlugIn(); }, [&] { Status = Vlans()->Set(Vlans(), 5, 1); }, Verify}), 0u);
  }
}

TEST_F(LinkServices, StoppingTheCardTakesEveryChildAndLeavesNothing) {
  ASSERT_OK(Vlans()->Set(Vlans(), 5, 1));
  ASSERT_OK(BootServices->DisconnectController(Card->Handle(), nullptr, nullptr));
  // The mark is taken with the card stopped, so after the second stop the ledger has to be back at
  // that state.
  uint64_t Mark = Host::MarkLedger();
  ConnectAll();
  {
    ARP_CHILD Waiting{Card->Handle()};
    DHCP_CHILD Asking{Card->Handle()};
    EXPECT_EQ(Waiting.Ask(Stranger.Address), EFI_NOT_READY);
    EXPECT_OK(Asking.Start({}, Waiting.Done.Get()));
    ASSERT_OK(BootServices->DisconnectController(Card->Handle(), nullptr, nullptr));
    EXPECT_TRUE(Waiting.Done.Check());
  }
  EXPECT_THAT(Host::ListHeldSince(Mark), IsEmpty());
}

TEST_F(LinkServices, ArpAsksOnceThenRemembersUntilTheEntryIsOld) {
  ARP_CHILD Arp{Card->Handle()};
  // Sends the request even without an event. Ask then joins the one under way, so a single frame
  // is on the wire.
  EXPECT_EQ(Arp->Request(Arp, &GatewayStation.Address, nullptr, &Arp.Answer), EFI_NOT_READY);
  EXPECT_EQ(Arp.Ask(GatewayStation.Address), EFI_NOT_READY);
  EXPECT_THAT(Cable->TakeSent(), ElementsAre(ArpFrame(ARP_PACKET::Request, CardStation, GatewayStation)));
  Cable->Inject(ArpFrame(ARP_PACKET::Reply, GatewayStation, CardStation));
  EXPECT_TRUE(Arp.Done.Check());
  EXPECT_EQ(Arp.Answer, GatewayStation.Mac);
  EXPECT_OK(Arp.Ask(GatewayStation.Address));
  AdvanceTime(301s);
  EXPECT_EQ(Arp.Ask(GatewayStation.Address), EFI_NOT_READY);
}

TEST_F(LinkServices, ArpGivesUpAfterThreeTriesOrWhenCancelled) {
  ARP_CHILD Arp{Card->Handle()};
  // Set to something other than zero, so that the zeros written on giving up can be seen.
  Arp.Answer = Stranger.Mac;
  EXPECT_EQ(Arp.Ask(Stranger.Address), EFI_NOT_READY);
  EXPECT_TRUE(AdvanceUntil([&] { return Arp.Done.Check(); }, 4s));
  EXPECT_EQ(Arp.Answer, ETHERNET_ADDRESS{});
  EXPECT_EQ(Cable->TakeSent().size(), 3u);

  EXPECT_EQ(Arp.Ask(Stranger.Address), EFI_NOT_READY);
  EXPECT_OK(Arp->Cancel(Arp, &Stranger.Address, Arp.Done.Get()));
  EXPECT_TRUE(Arp.Done.Check());
  AdvanceTime(4s);
  EXPECT_EQ(Cable->TakeSent().size(), 1u);
}

TEST_F(LinkServices, ArpAnswersForItsOwnAddressAndLearnsWhoAsked) {
  ARP_CHILD Arp{Card->Handle()};
  Cable->Inject(ArpFrame(ARP_PACKET::Request, GatewayStation, Stranger));
  Cable->Inject(ArpFrame(ARP_PACKET::Request, Stranger, CardStation));
  EXPECT_THAT(Cable->TakeSent(), ElementsAre(ArpFrame(ARP_PACKET::Reply, CardStation, Stranger)));
  EXPECT_OK(Arp.Ask(Stranger.Address));
  EXPECT_EQ(Arp.Ask(GatewayStation.Address), EFI_NOT_READY);
}

TEST_F(LinkServices, DhcpRetriesAndSkipsTheOffersThatTheCallbackRefuses) {
  auto WantsRootPath = [](EFI_DHCP4_PROTOCOL* Client, void*, EFI_DHCP4_STATE, EFI_DHCP4_EVENT Step,
                          EFI_DHCP4_PACKET* Packet, EFI_DHCP4_PACKET**) {
    // EFI_NOT_READY turns down this offer and lets the client wait for another; steps other than
    // an offer are let through.
    return Step != Dhcp4RcvdOffer || OptionText(Client, Packet, RootPath) == "ok" ? EFI_SUCCESS : EFI_NOT_READY;
  };
  After(2s, [&] { Cable->AnswersDhcp = true; });
  // Claims 200 bytes but brings two, so it must not be read as "ok". The later list starts with
  // Pad, which has no length byte and has to be stepped over alone.
  After(6s, [&] { Cable->MoreDhcpOptions = {RootPath, 200, 'o', 'k'}; });
  After(14s, [&] { Cable->MoreDhcpOptions = {Dhcp::Pad, RootPath, 2, 'o', 'k'}; });
  DHCP_CHILD Client{Card->Handle()};
  ASSERT_OK(Client.Start({.Dhcp4Callback = WantsRootPath}));
  // Four discovers, one each for silence, no root path, a broken one and a good one, then one
  // request.
  EXPECT_EQ(Cable->Sent.size(), 5u);
  EFI_DHCP4_MODE_DATA Mode = Client.Mode();
  EXPECT_EQ(Mode.State, Dhcp4Bound);
  EXPECT_THAT((std::array{Mode.ClientAddress, Mode.SubnetMask, Mode.RouterAddress, Mode.ServerAddress}),
              ElementsAre(CardStation.Address, StationMask, GatewayStation.Address, GatewayStation.Address));
  EXPECT_EQ(Mode.LeaseTime, 86400u);
}

TEST_F(LinkServices, DhcpStartsOverWhenItIsRefusedButNotForEver) {
  Cable->AnswersDhcp = true;
  DHCP_CHILD Client{Card->Handle()};
  Cable->DhcpRefusals = 2;
  EXPECT_OK(Client.Start());
  // Each round is a discover and a request: two refused rounds and a good one make six.
  EXPECT_EQ(Cable->TakeSent().size(), 6u);

  DHCP_CHILD Unwelcome{Card->Handle()};
  Cable->DhcpRefusals = 100;
  EXPECT_EQ(Unwelcome.Start(), EFI_ACCESS_DENIED);
  // Six again, so the client gives up after the third refusal.
  EXPECT_EQ(Cable->TakeSent().size(), 6u);
}

TEST_F(LinkServices, DhcpEndsWithoutAServerOrMedia) {
  DHCP_CHILD Client{Card->Handle()};
  Event Done = Event::Create().value();
  ASSERT_OK(Client.Start({}, Done.Get()));
  EXPECT_TRUE(AdvanceUntil([&] { return Done.Check(); }, 61s));
  EXPECT_EQ(Client.Mode().State, Dhcp4Init);
  EXPECT_EQ(Cable->Sent.size(), 4u);
  {
    // Notifications at TPL_CALLBACK cannot run here, so Start has to drive its own timeout.
    RaisedTpl NoNotifications{TPL_CALLBACK};
    const uint32_t Seconds = 1;
    EXPECT_EQ(Client.Start({.DiscoverTryCount = 1, .DiscoverTimeout = &Seconds}), EFI_TIMEOUT);
  }
  Card->SetMediaPresent(false);
  EXPECT_EQ(Client.Start(), EFI_NO_MEDIA);
}

TEST_F(LinkServices, ALeaseIsWholeOrRefusedWhenMemoryRunsOut) {
  Cable->AnswersDhcp = true;
  auto Lease = [&] {
    BootServices->ConnectController(Card->Handle(), nullptr, nullptr, true);
    DHCP_CHILD Client{Card->Handle()};
    const uint32_t Seconds[] = {1, 1};
    if (Client && !Failed(Client.Start({2, Seconds, 2, Seconds}))) EXPECT_EQ(Client.Mode().SubnetMask, StationMask);
  };
  uint64_t Mark;
  // Does not connect: the driver starts within Lease, so faults strike that too, and Verify can
  // compare with a machine whose services are loaded but idle.
  auto Prepare = [&] {
    Card = &Machine().Add<NetworkCard>(Cable);
    LoadServices();
    Mark = Host::MarkLedger();
  };
  auto Verify = [&](bool) {
    EXPECT_OK(BootServices->DisconnectController(Card->Handle(), nullptr, nullptr));
    EXPECT_THAT(Host::ListHeldSince(Mark), IsEmpty());
  };
  EXPECT_GT(SweepFaults({.Prepare = Prepare, .Work = Lease, .Verify = Verify}), 20u);
}

TEST_F(LinkServices, MediaIsFoundThroughAVlanWithOrWithoutTheAdaptersHelp) {
  ASSERT_OK(Vlans()->Set(Vlans(), 5, 0));
  EXPECT_EQ(GetNetworkMediaState(ThisImage).Status(), EFI_INVALID_PARAMETER);
  for (bool AdapterKnows : {true, false}) {
    // The replacement lasts, so the case with the adapter's help has to come first.
    // EFI_UNSUPPORTED leads to another way of finding out, while EFI_DEVICE_ERROR below is passed
    // on.
    if (!AdapterKnows) static_cast<EFI_ADAPTER_INFORMATION_PROTOCOL*>(Card)->GetInformation = Always<EFI_UNSUPPORTED>;
    for (bool Present : {true, false}) {
      Card->SetMediaPresent(Present);
      EXPECT_EQ(GetNetworkMediaState(VlanHandle(5)).value().State, Present ? EFI_SUCCESS : EFI_NO_MEDIA);
    }
  }
  static_cast<EFI_ADAPTER_INFORMATION_PROTOCOL*>(Card)->GetInformation = Always<EFI_DEVICE_ERROR>;
  EXPECT_EQ(GetNetworkMediaState(Card->Handle()).Status(), EFI_DEVICE_ERROR);
}

TEST_F(LinkServices, AProbeLeavesTheCardAsItFoundIt) {
  auto [Handle, Network] = FindSimpleNetworkHandle(Card->Handle()).value();
  EFI_MAC_ADDRESS Group = GroupMac.Padded();
  ASSERT_OK(Network->ReceiveFilters(Network, EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST, 0, false, 1, &Group));
  Card->SetMediaPresent(false);
  Network->GetStatus = Always<EFI_SUCCESS>;  // as on the cards that answer it in any state
  // The probe runs in each state in turn: initialized, then started after Shutdown, then stopped
  // after Stop.
  for (auto StepDown : {Network->Shutdown, Network->Stop, Network->Start}) {
    EFI_SIMPLE_NETWORK_MODE Before = *Network->Mode;
    EXPECT_FALSE(ProbeNetworkMedia(Handle).value());
    EXPECT_EQ(Network->Mode->State, Before.State);
    EXPECT_EQ(Network->Mode->ReceiveFilterSetting, Before.ReceiveFilterSetting);
    EXPECT_EQ(Network->Mode->MCastFilterCount, Before.MCastFilterCount);
    ASSERT_OK(StepDown(Network));
  }
  Network->Mode->MediaPresentSupported = false;
  EXPECT_EQ(ProbeNetworkMedia(Handle).Status(), EFI_UNSUPPORTED);
}

class RealPeers : public MachineTest {
 protected:
  // The peers outside keep real time, so the clock has to as well.
  RealPeers() : MachineTest({.VirtualClock = false}) {}

  EFI_HANDLE PlugInto(std::shared_ptr<Wire> Cable) {
    EFI_HANDLE Handle = Machine().Add<NetworkCard>(Cable).Handle();
    LoadServices();
    ConnectAll();
    return Handle;
  }
};

TEST_F(RealPeers, LibslirpGivesALease) {
  DHCP_CHILD Client{PlugInto(std::make_shared<UserNetwork>())};
  ASSERT_OK(Client.Start());
  EXPECT_EQ(Client.Mode().ClientAddress, CardStation.Address);
  EXPECT_EQ(Client.Mode().RouterAddress, GatewayStation.Address);
}

TEST_F(RealPeers, LibslirpAnswersAnEchoWhoseLastFragmentCameFirst) {
  UserNetwork Network;
  Reassembler Fragments;
  std::optional<Frame> Answer;
  Network.Deliver = [&](ByteView Data) {
    if (auto Datagram = PARSED_FRAME::Parse(Data).value().Datagram()) Answer = Fragments.Add(*Datagram);
  };
  // Tells the network the card's MAC address, which it needs before it can send the echo back.
  Network.Send(ArpFrame(ARP_PACKET::Request, CardStation, GatewayStation));
  // 65507 is the most that an echo can carry: 65535 less 20 for the IP header and 8 for ICMP.
  for (size_t Size : {8000, 30000, 65507}) {
    Frame Data(Size);
    std::iota(Data.begin(), Data.end(), 0);
    auto Frames =
        FragmentFrames(CardStation, GatewayStation, {.Protocol = INTERNET_HEADER::Icmp}, EchoMessage({}, Data));
    std::for_each(Frames.rbegin(), Frames.rend(), [&](const Frame& Each) { Network.Send(Each); });
    EXPECT_TRUE(Answer == EchoMessage({.Type = ECHO_HEADER::Reply}, Data)) << Size;
  }
}

TEST_F(RealPeers, DnsmasqGivesALeaseWithTheOptionThatWasAskedFor) {
  NetworkNamespace Linux;
  Linux.StartDhcpServer({"--dhcp-option=17,far"});
  DHCP_CHILD Client{PlugInto(Linux.Tap)};
  constexpr uint8_t ParameterRequestList = 55;
  // Option 55 with one byte of data, the code 17: the server is asked for the root path.
  EFI_DHCP4_PACKET_OPTION Wish{ParameterRequestList, 1, {RootPath}}, *Wishes = &Wish;
  ASSERT_OK(Client.Start({.OptionCount = 1, .OptionList = &Wishes}));
  EXPECT_EQ(Client.Mode().ClientAddress, Linux.LeasedAddress);
  EXPECT_EQ(OptionText(Client, Client.Mode().ReplyPacket, RootPath), "far");
}

}  // namespace
