// The iSCSI form, worked through the form browser, and the variables behind it.
#include "firmware/host/text.h"
#include "platform/base/hii_reader.h"
#include "platform/base/variable.h"
#include "tests/fixture/forms.h"
#include "tests/iscsi/rig.h"

using namespace std::string_literals;
using testing::ElementsAre;

namespace {

constexpr EFI_GUID FormSetGuid = "6456ED61-3579-41C9-8A26-0A0BD62B78FC"_guid;

class Form : public ScriptedRig {
 protected:
  // Restarts the driver without storing Settings, so the form shows the variables as they stand; a
  // test that wants filled rows calls Settings.Store() first.
  void Open() {
    Restart();
    Start([] {
      auto Lists = *ListPackageLists(**LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(), EFI_HII_PACKAGE_FORMS);
      auto* Browser = *LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
      return Browser->SendForm(Browser, Lists.data(), Lists.size(), &FormSetGuid, 0, nullptr, nullptr);
    });
  }
  void OpenPort() {
    Open();
    User.Select("Port 52-54-00-12-34-56");
  }
  void ExpectBox(std::string_view Text) {
    EXPECT_TRUE(User.Sees(Text)) << ScreenText();
    Type("\n");
  }

  static std::string Stored(const EFI_GUID& Vendor, const std::string& Name = TEST_ISCSI_SETTINGS::FirstPort) {
    return TextOf(OrEmpty(ReadVariable(ToUcs2(Name), Vendor)));
  }
  // Compares both variables byte for byte with Settings. A test that saves a change has to make
  // the same change in Settings first; leaving Settings alone asserts that the stored values were
  // kept.
  void ExpectSettingsStored() {
    EXPECT_EQ(Stored(Settings.SessionVendor), TextOf(BytesOf(Settings.Session)));
    EXPECT_EQ(Stored(Settings.ChapVendor), TextOf(BytesOf(Settings.Chap)));
  }

  static std::string Extract() {
    auto* Access = *LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
    const char16_t* Progress = nullptr;
    char16_t* Results = nullptr;
    EXPECT_OK(Access->ExtractConfig(Access, nullptr, &Progress, &Results));
    return ToUtf8(String::Adopt(Results));
  }

  FormUser User{*this};
};

TEST_F(Form, WhatTheUserFillsInLogsIn) {
  Open();
  EXPECT_EQ(User.Help("Port"), "Set the iSCSI parameters on port 52-54-00-12-34-56");
  User.Set("iSCSI Initiator Name", "IQN.2026-01.org.corvane:board");
  EXPECT_EQ(Stored(Settings.SessionVendor, "I_NAME"), Settings.InitiatorName + '\0');
  User.Select("Port");
  EXPECT_EQ(User.Title(), "Port 52-54-00-12-34-56");
  // The ISID starts out as the card's MAC address with the top two bits of the first byte cleared:
  // 0x52 & 0x3F = 0x12.
  EXPECT_EQ(User.Value("ISID"), "[125400123456]");
  EXPECT_EQ(User.Value("Boot LUN"), "[0]");
  EXPECT_THAT(User.Options("CHAP Type"), ElementsAre("None", "One way", "Mutual"));

  User.Select("Enable iSCSI");
  // Comes before the loop because the rows for the CHAP names and secrets appear only once a type
  // is picked.
  User.Pick("CHAP Type", "Mutual");
  for (auto [Row, Text] : {std::pair{"Initiator IP Address", "10.0.2.15"},
                           {"Initiator Subnet Mask", "255.255.255.0"},
                           {"Target Name", "iqn.2026-01.org.corvane:DISK-1"},
                           {"Target IP Address", "10.0.2.2"},
                           {"Boot LUN", "0-a0B"},
                           {"CHAP Name", "board"},
                           {"CHAP Secret", "board-secret"},
                           {"Reverse CHAP Name", "storage"},
                           {"Reverse CHAP Secret", "storage-secret16"},
                           {"ISID", "f07901"}})
    User.Set(Row, Text);
  User.Select("Save Changes");
  EXPECT_EQ(User.Value("Target Port"), "[3260]");
  EXPECT_EQ(User.Value("Boot LUN"), "[0-A0B]");
  // Only the last three bytes of the ISID can be entered: f07901 replaces 123456, and 125400
  // stays.
  EXPECT_EQ(User.Value("ISID"), "[125400F07901]");
  EXPECT_EQ(User.Value("CHAP Secret"), "(set)");

  // Dashes part the LUN into two-byte groups: 0 gives 00 00, and A0B gives 0A 0B.
  Settings.Session.BootLun = {0, 0, 0x0A, 0x0B};
  Settings.Session.IsId = {0x12, 0x54, 0x00, 0xF0, 0x79, 0x01};
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  ExpectSettingsStored();
  EXPECT_OK(Restart());
}

TEST_F(Form, DhcpHidesWhatItSupplies) {
  OpenPort();
  EXPECT_THAT(User.Rows(), ElementsAre("Enable iSCSI", "Enable DHCP", "Initiator IP Address", "Initiator Subnet Mask",
                                       "Gateway", "Target Name", "Target IP Address", "Target Port", "Boot LUN",
                                       "CHAP Type", "ISID", "Save Changes", "Back to Previous Page"));
  User.Select("Enable DHCP");
  User.Select("Get target info via DHCP");
  User.Pick("CHAP Type", "One way");
  EXPECT_THAT(User.Rows(), ElementsAre("Enable iSCSI", "Enable DHCP", "Get target info via DHCP", "CHAP Type",
                                       "CHAP Name", "CHAP Secret", "ISID", "Save Changes", "Back to Previous Page"));
  // Turning DHCP off brings the target rows back, although the answer about target info was not
  // itself taken back.
  User.Select("Enable DHCP");
  EXPECT_THAT(User.Rows(), testing::Contains("Target Name"));
}

TEST_F(Form, ABadAnswerIsExplainedAndUndone) {
  Settings.Store();
  Open();
  User.Set("iSCSI Initiator Name", "eui.1");
  ExpectBox("Invalid iSCSI Name!");
  ExpectBox("Protocol Error");
  User.Select("Port");
  // The mask fails because its ones are not contiguous. Of the LUNs, 1--2 has an empty group, and
  // 12345 has five digits where two bytes hold four. The ISID takes exactly six hex digits, so
  // seven fail, and so does a g.
  for (auto [Row, Text, Box] : {std::tuple{"Initiator IP Address", "10.0.2.255", "Invalid IP address!"},
                                {"Initiator IP Address", "10.0.2.1.", "Invalid IP address!"},
                                {"Initiator Subnet Mask", "255.0.255.0", "Invalid Subnet Mask!"},
                                {"Gateway", "10.0.2.0", "Invalid Gateway!"},
                                {"Target IP Address", "255.255.255.255", "Invalid IP address!"},
                                {"Target Name", "iqn.a_b", "Invalid iSCSI Name!"},
                                {"Boot LUN", "1--2", "Invalid LUN string!"},
                                {"Boot LUN", "12345", "Invalid LUN string!"},
                                {"ISID", "1234567", "please input 6 hex numbers!"},
                                {"ISID", "12345g", "please input 6 hex numbers!"}}) {
    std::string Before = User.Value(Row);
    User.Set(Row, Text);
    ExpectBox(Box);
    EXPECT_EQ(User.Value(Row), Before);
  }
  // Saving now shows that no rejected answer lingers in the form: the variables still equal the
  // Settings stored at the start.
  User.Select("Save Changes");
  ExpectSettingsStored();
}

// Starts with nothing stored and mends the answers step by step, so that each refusal shows the
// next check in the driver's order. Both variables have to stay empty throughout.
TEST_F(Form, SettingsThatCannotWorkAreNotSaved) {
  OpenPort();
  auto ExpectRefusal = [&](std::string_view Text) {
    User.Select("Save Changes");
    ExpectBox(Text);
    EXPECT_EQ(Stored(Settings.SessionVendor) + Stored(Settings.ChapVendor), "");
  };
  User.Select("Enable iSCSI");
  User.Pick("CHAP Type", "Mutual");
  User.Set("Gateway", "10.0.2.1");
  ExpectRefusal("Gateway address is set but subnet mask is zero.");
  User.Set("Initiator Subnet Mask", "255.255.255.0");
  ExpectRefusal("Local IP and Gateway are not in the same subnet.");
  User.Set("Initiator IP Address", "10.0.2.15");
  ExpectRefusal("Target IP is invalid!");
  User.Set("Target IP Address", "10.0.2.2");
  ExpectRefusal("iSCSI target name is NULL!");
  User.Set("Target Name", "iqn.a");
  User.Set("CHAP Name", "board");
  ExpectRefusal("│CHAP Name or CHAP Secret is invalid!");
  User.Set("CHAP Secret", "board-secret");
  ExpectRefusal("Reverse CHAP Name or Reverse CHAP Secret is invalid!");
}

TEST_F(Form, SecretsStayInsideAndOutliveASave) {
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  Settings.Store();
  OpenPort();
  std::string Configuration = Extract();
  // Strings travel as hex digits from the last byte to the first, so the end of "board" reads d,
  // r, a: 0064 0072 0061. Finding both names proves that the CHAP answers are in the text;
  // otherwise the absence of the secret would prove nothing.
  EXPECT_TRUE(Configuration.contains("00640072006100") && Configuration.contains("00650067006100"));  // the names' ends
  EXPECT_FALSE(Configuration.contains("007400650072006300650073"));                                   // "secret"
  // Changes a field that has nothing to do with CHAP. The extracted form does not carry the
  // secrets, so the save must keep the stored ones.
  User.Set("Target Port", "860");
  User.Select("Save Changes");
  Settings.Session.TargetPort = 860;
  ExpectSettingsStored();
}

TEST_F(Form, NoCopyOfASecretOutlivesItsUse) {
  if (!FreedMemoryWatch::CanWatch) GTEST_SKIP() << "only a build with AddressSanitizer knows where a freed block ends";
  const CHAP_CREDENTIALS &Own = Settings.Chap.Initiator, &Theirs = Settings.Chap.Reverse;
  Settings.Chap.Type = CHAP_TYPE::Mutual;
  Settings.Store();
  FreedMemoryWatch Watch{"Tarrock", {Own.Secret, Theirs.Secret}};
  OpenPort();
  User.Set("CHAP Secret", Own.Secret);
  User.Set("Reverse CHAP Secret", Theirs.Secret);
  User.Select("Save Changes");
  ExpectSettingsStored();
  User.Back();
  User.Back();
  ASSERT_OK(Restart());
  // While the driver is loaded, the boot table is meant to hold the secret. Unloading has to take
  // the table away, and the watch searches its memory if the driver frees it.
  ASSERT_TRUE(FindIbft().contains(Theirs.Secret));
  ASSERT_OK(BootServices->UnloadImage(Image));
  EXPECT_EQ(FindIbft(), "");
  // Guards the next line: had hardly a block been searched, an empty Found would mean nothing.
  EXPECT_GT(Watch.Looked, 100);
  EXPECT_THAT(Watch.Found, testing::IsEmpty());
}

TEST_F(Form, TheBrowsersOwnSaveStoresAndItsDiscardForgets) {
  Settings.Store();
  OpenPort();
  User.Set("Target IP Address", "10.0.2.9");
  User.Save();
  Settings.Session.TargetIp = {10, 0, 2, 9};
  ExpectSettingsStored();

  User.Set("Target IP Address", "10.0.2.8");
  User.Back();
  Type("n");
  User.Set("iSCSI Initiator Name", "iqn.other");
  User.Save();
  ExpectSettingsStored();
  User.Select("Port");
  EXPECT_EQ(User.Value("Target IP Address"), "[10.0.2.9]");
}

TEST_F(Form, ASaveThatTheStoreRefusesIsReportedAndChangesNothing) {
  Settings.Chap.Type = CHAP_TYPE::OneWay;
  Settings.Store();
  OpenPort();
  User.Set("CHAP Name", "other");
  User.Set("Target Port", "860");
  static auto* Store = RuntimeServices->SetVariable;
  RuntimeServices->SetVariable = [](auto* Name, auto* Vendor, uint32_t Attributes, size_t Size, auto* Data) {
    // Only the write of the session settings fails, told by its size. The CHAP name was changed as
    // well, so the final comparison also shows that no half of the save remains.
    return Size == sizeof(ISCSI_SESSION_SETTINGS) ? EFI_OUT_OF_RESOURCES : Store(Name, Vendor, Attributes, Size, Data);
  };
  User.Select("Save Changes");
  RuntimeServices->SetVariable = Store;
  ExpectBox("Out of Resources");
  ExpectSettingsStored();
}

TEST_F(Form, TheSettingsOfACardThatIsGoneAreDeleted) {
  // One record is 35 bytes: a 32-byte address field that begins with the MAC, the address length,
  // and the VLAN number in two bytes, low byte first. A count byte precedes the records.
  auto Entry = [](std::string Mac, char Size, char Vlan) { return Mac + std::string(26, 0) + Size + Vlan + '\0'; };
  const std::string Own = Entry("\x52\x54\0\x12\x34\x56"s, 6, 0), OnVlan = Entry("\x52\x54\0\x12\x34\x56"s, 6, 10);
  const std::string VlanPort = Settings.FirstPort + "\\000A"s;
  // The first list is sound, so the port on VLAN 10, which is gone, loses its variables. The
  // second claims three records but holds two, and the third gives a length of 33 for a 32-byte
  // address; then the variables stay. In all three cases the list shrinks to the card that is
  // present.
  for (auto [List, IsSound] : {std::pair{"\2" + OnVlan + Own, true},
                               {"\3" + OnVlan + Own, false},
                               {"\2" + OnVlan + Entry("abcdef", 33, 0), false}}) {
    StartAfresh();
    Assemble();
    Settings.Store();
    Settings.Store(VlanPort);
    ASSERT_OK(WriteVariable(u"iSCSIDeviceList", FormSetGuid, SettingsAttributes, BytesOf(List)));
    // Called for its effect: asking for the configuration makes the driver compare the list with
    // the cards present.
    Extract();
    ExpectSettingsStored();
    EXPECT_EQ((Stored(Settings.SessionVendor, VlanPort) + Stored(Settings.ChapVendor, VlanPort)).empty(), IsSound);
    EXPECT_EQ(Stored(FormSetGuid, "iSCSIDeviceList"), "\1" + Own);
  }
}

using FrontPage = MachineTest;

TEST_F(FrontPage, TheDeviceManagerLeadsToThePort) {
  Machine().Add<NetworkCard>(std::make_shared<SimulatedWire>());
  LaunchFoyer();
  FormUser User{*this};
  for (const char* Row : {"Device Manager", "iSCSI Configuration", "Port"}) User.Select(Row);
  EXPECT_EQ(User.Title(), "Port 52-54-00-12-34-56");
}

}  // namespace
