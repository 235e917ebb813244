// Bramble on a card with the real VLAN provider, worked through the form browser.
#include <gmock/gmock.h>

#include "firmware/host/ledger.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "firmware/host/text.h"
#include "platform/base/config_string.h"
#include "platform/base/hii_reader.h"
#include "platform/uefi/ip4.h"
#include "platform/uefi/vlan_config.h"
#include "tests/fixture/forms.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

namespace {

constexpr EFI_GUID FormSetGuid = "D79DF6B0-EF44-43BD-9797-43E93BCF5FA8"_guid;

class Bramble : public MachineTest {
 protected:
  // Bramble is loaded after everything is connected, so it does not manage the card until a test
  // calls Connect.
  void SetUp() override {
    Card = Machine().Add<NetworkCard>(Cable).Handle();
    LoadServices();
    ConnectAll();
    Vlans = *HandleProtocol<EFI_VLAN_CONFIG_PROTOCOL>(Card);
    Image = LoadDriver("Bramble");
  }

  EFI_STATUS Connect() { return BootServices->ConnectController(Card, nullptr, nullptr, true); }

  static std::vector<EFI_HII_HANDLE> FormLists() {
    auto Lists = *ListPackageLists(**LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(), EFI_HII_PACKAGE_FORMS);
    return {Lists.begin(), Lists.end()};
  }

  void Show(std::vector<EFI_HII_HANDLE> Lists) {
    // The lambda owns a copy of the handles, since the form stays open after this function has
    // returned.
    Start([Lists] {
      auto* Browser = *LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
      return Browser->SendForm(Browser, Lists.data(), Lists.size(), &FormSetGuid, 0, nullptr, nullptr);
    });
  }

  void OpenMenu() {
    ASSERT_OK(Connect());
    Show(FormLists());
    User.Select("Enter Configuration Menu");
  }

  void Add(std::string_view Id, std::string_view Priority) {
    User.Set("VLAN ID", Id);
    User.Set("Priority", Priority);
    User.Select("Add VLAN");
  }

  std::vector<std::pair<int, int>> Configured() {
    uint16_t Count = 0;
    EFI_VLAN_FIND_DATA* Entries = nullptr;
    std::vector<std::pair<int, int>> Found;
    // A Find that fails reads as no VLANs, so tests can compare with an empty list.
    if (Failed(Vlans->Find(Vlans, nullptr, &Count, &Entries))) return Found;
    // Adopt takes over the array that Find allocated and releases it when the loop is done.
    for (auto [Id, Priority] : Vector<EFI_VLAN_FIND_DATA>::Adopt(Entries, Count)) Found.emplace_back(Id, Priority);
    return Found;
  }

  // The IPv4 interface on a VLAN, or for 0 on the card itself; null if there is none.
  static EFI_IP4_CONFIG2_PROTOCOL* InterfaceOn(uint16_t VlanId) {
    for (EFI_HANDLE Handle : OrEmpty(HandlesWith(EFI_IP4_CONFIG2_PROTOCOL::Guid)))
      if (DevicePathOf(Handle)->Find<VLAN_DEVICE_PATH>().value_or(VLAN_DEVICE_PATH{}).VlanId == VlanId)
        return *HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(Handle);
    return nullptr;
  }

  std::shared_ptr<SimulatedWire> Cable = std::make_shared<SimulatedWire>();
  EFI_HANDLE Card = nullptr;
  EFI_HANDLE Image = nullptr;
  EFI_VLAN_CONFIG_PROTOCOL* Vlans = nullptr;
  FormUser User{*this};
};

TEST_F(Bramble, AddsUpdatesAndRemovesVlans) {
  OpenMenu();
  Add("5", "3");
  Add("4094", "7");
  // Adding VLAN 5 again changes its priority from 3 to 1 and makes no second entry.
  Add("5", "1");
  EXPECT_THAT(Configured(), ElementsAre(Pair(5, 1), Pair(4094, 7)));
  EXPECT_THAT(User.Rows(), ElementsAre("VLAN ID", "Priority", "Add VLAN", "VLAN ID:   5, Priority:1",
                                       "VLAN ID:4094, Priority:7", "Remove VLAN"));
  EXPECT_EQ(User.Value("VLAN ID") + User.Value("Priority"), "[0][0]");

  // Choosing the row marks it, and the removal takes the marked VLAN. The one left over must come
  // out unmarked.
  User.Select("VLAN ID:   5");
  User.Select("Remove VLAN");
  EXPECT_THAT(Configured(), ElementsAre(Pair(4094, 7)));
  EXPECT_EQ(User.Value("VLAN ID:4094"), "[ ]");
  User.Back();
  User.Back();
  EXPECT_OK(Finish());
}

TEST_F(Bramble, TheBrowserSaysThatItsOwnSaveAddsNothing) {
  OpenMenu();
  User.Set("VLAN ID", "5");
  User.Save();
  EXPECT_TRUE(User.Sees("Nothing was saved"));
  Type(" ");
  User.Back();
  // Agrees to save on the way out. The browser then shows its message again and stays in the form,
  // so the next key closes the message and Add VLAN can still be chosen.
  Type("y");
  EXPECT_TRUE(User.Sees("Nothing was saved"));
  Type(" ");
  User.Select("Add VLAN");
  // The ID typed at the start has survived both attempts to save, and the untouched priority is 0.
  EXPECT_THAT(Configured(), ElementsAre(Pair(5, 0)));
  User.Back();
  User.Back();
  EXPECT_OK(Finish());
}

TEST_F(Bramble, AVlanBecomesAnInterfaceThatTagsItsFrames) {
  LoadDriver("Quillon");
  OpenMenu();
  Add("5", "3");
  auto* Config = InterfaceOn(5);
  ASSERT_TRUE(Config);

  // Forgets earlier frames, so that the front one below was sent after the change of policy.
  Cable->TakeSent();
  EFI_IP4_CONFIG2_POLICY Policy = Ip4Config2PolicyDhcp;
  ASSERT_OK(Config->SetData(Config, Ip4Config2DataTypePolicy, sizeof Policy, &Policy));
  ASSERT_TRUE(AdvanceUntil([&] { return !Cable->Sent.empty(); }));
  // The tag follows the two addresses of 6 bytes each. 0x8100 marks a VLAN frame. Priority 3 in
  // the top three bits gives 0x6000, and with VLAN 5 that makes 0x6005. Then comes 0x0800 for
  // IPv4.
  EXPECT_THAT(std::span{Cable->Sent.front()}.subspan(12, 6), ElementsAre(0x81, 0x00, 0x60, 0x05, 0x08, 0x00));

  User.Select("VLAN ID:   5");
  User.Select("Remove VLAN");
  // The interface must go with its VLAN, while the one on the card itself stays.
  EXPECT_FALSE(InterfaceOn(5));
  EXPECT_TRUE(InterfaceOn(0));
}

TEST_F(Bramble, ListsTheFirstHundred) {
  // Static, because a lambda that stands in for a protocol function cannot capture anything.
  static uint16_t Removed;
  Vlans->Find = [](auto*, const uint16_t*, uint16_t* Count, EFI_VLAN_FIND_DATA** Entries) {
    Vector<EFI_VLAN_FIND_DATA> Found;
    // Count serves as the ID as well, which gives VLANs 1 to 120 with priority 0.
    for (*Count = 0; *Count < 120;) TRY(Found.Append({++*Count, 0}));
    *Entries = Found.Release();
    return EFI_SUCCESS;
  };
  Vlans->Remove = [](auto*, uint16_t Id) {
    Removed = Id;
    return EFI_SUCCESS;
  };
  OpenMenu();
  // The last row is Remove VLAN, so one step up from the end is the last VLAN listed. It is number
  // 100 although 120 were offered.
  Type({SCAN_END, SCAN_UP});
  EXPECT_EQ(User.Chosen(), "VLAN ID: 100, Priority:0");
  Type("\n");
  Type({SCAN_DOWN});
  Type("\n");
  // Removed keeps the ID of the latest call, which shows that the last row's mark leads to the
  // right VLAN.
  EXPECT_EQ(Removed, 100);
}

TEST_F(Bramble, AnswersOnAChildOfTheCard) {
  ASSERT_OK(Connect());
  EFI_HANDLE Child = HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid)->front();
  auto Path = *DevicePath::From(*DevicePathOf(Card));
  // The child's path must be the card's path with one vendor node added, and that node carries the
  // form set's GUID.
  ASSERT_OK(Path.AppendNode(VENDOR_DEVICE_PATH{.Guid = FormSetGuid}));
  EXPECT_TRUE(*DevicePathOf(Child) == Path.View());

  char16_t Help[64];
  size_t Size = sizeof Help;
  auto* Strings = *LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  ASSERT_OK(Strings->GetString(Strings, "en-US", FormLists().front(), 3, Help, &Size, nullptr));
  EXPECT_EQ(ToUtf8(Help), "VLAN Configuration (MAC:525400123456)");

  auto* Access = *HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Child);
  const char16_t* Progress = nullptr;
  char16_t* Results = nullptr;
  ASSERT_OK(Access->ExtractConfig(Access, nullptr, &Progress, &Results));
  // Takes ownership of the result. The plain pointer is used again below, so Answer must live
  // until then.
  auto Answer = String::Adopt(Results);
  // The width 0x68 is 104 bytes, written as 208 hexadecimal digits. They are zeros here, with no
  // form open and no VLAN set.
  EXPECT_EQ(ToUtf8(Answer), ToUtf8(*FormatConfigHeader(FormSetGuid, u"VlanNvData", Path.Whole())) +
                                "&OFFSET=0&WIDTH=0000000000000068&VALUE=" + std::string(208, '0'));
  EXPECT_OK(Access->RouteConfig(Access, Results, &Progress));
  // Progress at the end of the string means that the whole of it was accepted.
  EXPECT_EQ(Progress, Answer.end());
  EXPECT_EQ(Access->RouteConfig(Access, TemplateConfigHeader.data(), &Progress), EFI_NOT_FOUND);

  // No form is shown, so there are no values to read: VLAN 0 must not be added in their place.
  EFI_IFR_TYPE_VALUE Value{};
  auto Request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EXPECT_TRUE(
      Failed(Access->Callback(Access, EFI_BROWSER_ACTION_CHANGED, 0x1000, EFI_IFR_TYPE_ACTION, &Value, &Request)));
  EXPECT_THAT(Configured(), IsEmpty());
  EXPECT_EQ(Access->Callback(Access, EFI_BROWSER_ACTION_RETRIEVE, 1, 0, &Value, &Request), EFI_UNSUPPORTED);
}

TEST_F(Bramble, StartsAndStopsWithoutATrace) {
  // Marked before the first start, so anything that one of the hundred rounds leaves behind shows
  // up in the list.
  uint64_t Mark = Host::MarkLedger();
  for (int Round = 0; Round < 100; ++Round) {
    ASSERT_OK(Connect());
    ASSERT_EQ(FormLists().size(), 1u);
    ASSERT_OK(BootServices->DisconnectController(Card, Image, nullptr));
  }
  EXPECT_THAT(Host::ListHeldSince(Mark), IsEmpty());

  ASSERT_OK(Connect());
  auto* Binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Image);
  EXPECT_EQ(Binding->Start(Binding, Card, nullptr), EFI_ALREADY_STARTED);
  // The card is not a child that Bramble made, so a request to stop it as one is refused.
  EXPECT_EQ(Binding->Stop(Binding, Card, 1, &Card), EFI_DEVICE_ERROR);
  // The driver still manages the card at this point, so unloading has to stop it and take its
  // forms away.
  EXPECT_OK(BootServices->UnloadImage(Image));
  EXPECT_THAT(FormLists(), IsEmpty());
}

// One machine serves all rounds, and every third allocation fails, as more would take too long.
TEST_F(Bramble, WithoutMemoryNoOtherVlanIsTouched) {
  ASSERT_OK(Vlans->Set(Vlans, 1, 0));
  bool Struck = true;
  // Tries allocations 1, 4, 7 and so on, until the removal makes fewer than Nth and no fault
  // strikes.
  for (uint64_t Nth = 1; Struck && !HasFailure(); Nth += 3) {
    // The round before may have removed VLAN 2, so it is set again.
    ASSERT_OK(Vlans->Set(Vlans, 2, 0));
    OpenMenu();
    // Goes to VLAN 2, the last one listed, marks it with a space and moves down to Remove VLAN.
    Type({SCAN_END, SCAN_UP});
    Type(" ");
    Type({SCAN_DOWN});
    // Set just before the key that starts the removal, so building the menu uses up none of the
    // count.
    Host::InjectFault(FAULT::Allocation, Nth, FAULT_SPAN::Once);
    Type("\n");
    Struck = Host::ClearFaults();
    while (IsWaiting()) User.Sees("(Y/N)") ? Type("n") : User.Back();
    Finish();
    // The removal may have happened or not, but VLAN 1 was never marked and must be there either
    // way.
    EXPECT_THAT(Configured(), testing::AnyOf(ElementsAre(Pair(1, 0)), ElementsAre(Pair(1, 0), Pair(2, 0)))) << Nth;
    // Gives up the card so that OpenMenu can start the driver afresh in the next round.
    ASSERT_OK(BootServices->DisconnectController(Card, Image, nullptr));
  }
  // The last round met no fault, so its removal must have gone through.
  EXPECT_THAT(Configured(), ElementsAre(Pair(1, 0)));
}

TEST_F(Bramble, AStartWithoutMemoryLeavesNothing) {
  auto* Binding = *HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Image);
  uint64_t Mark = Host::MarkLedger();
  for (uint64_t Nth = 1;; ++Nth) {
    Host::InjectFault(FAULT::Allocation, Nth, FAULT_SPAN::FromThenOn);
    EFI_STATUS Status = Binding->Start(Binding, Card, nullptr);
    // Start made fewer than Nth allocations, so it ran undisturbed. The driver is left running,
    // and its one form list is counted after the loop.
    if (!Host::ClearFaults()) break;
    // Once an allocation is refused, so are the later ones, and the start must report a failure
    // instead of carrying on with a part missing.
    ASSERT_TRUE(Failed(Status)) << Nth;
    ASSERT_THAT(Host::ListHeldSince(Mark), IsEmpty()) << Nth;
  }
  EXPECT_EQ(FormLists().size(), 1u);
}

}  // namespace
