// A controller's settings: the configuration II protocol, DHCP, the variable and the form.
#include "platform/base/hii_reader.h"
#include "platform/base/variable.h"
#include "platform/uefi/dhcp4.h"
#include "tests/fixture/forms.h"
#include "tests/ipv4/ipv4_fixture.h"

namespace {

constexpr auto Info = Ip4Config2DataTypeInterfaceInfo;
constexpr auto Policy = Ip4Config2DataTypePolicy;
constexpr auto Manual = Ip4Config2DataTypeManualAddress;
constexpr auto Gateways = Ip4Config2DataTypeGateway;
constexpr auto Dns = Ip4Config2DataTypeDnsServer;
constexpr StringView VariableName = u"525400123456";

// The bytes of a variable behind its checksum.
Frame Sealed(const Frame& Rest) { return JoinBytes({BytesOf(WireChecksum(Rest)), Rest}); }
Frame PolicyOnly(uint8_t Value) { return Sealed({1, 0, 16, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, Value, 0, 0, 0}); }

class Ip4Config : public Ip4Test {
 protected:
  Frame Stored() {
    uint32_t Attributes = 0;
    auto Data = ReadVariable(VariableName, EFI_IP4_CONFIG2_PROTOCOL::Guid, &Attributes);
    EXPECT_EQ(Attributes, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
    return Data ? CopyOf(*Data) : Frame{};
  }

  Frame Routes() { return CopyOf(ByteView{Get(Info)}.subspan(sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO))); }
  bool GetsAddress(EFI_IPv4_ADDRESS Expected) {
    return AdvanceUntil([&] { return Address() == Expected; }, 20s);
  }
};

TEST_F(Ip4Config, RefusedSettingsChangeNothing) {
  SetStaticAddress();
  ASSERT_OK(Set(Dns, Frame{10, 0, 2, 3, 10, 0, 2, 4}));
  Frame RoutesBefore = Routes(), StoredBefore = Stored();
  const std::tuple<EFI_IP4_CONFIG2_DATA_TYPE, Frame, EFI_STATUS> Cases[] = {
      {Info, {0}, EFI_WRITE_PROTECTED},
      {Ip4Config2DataTypeMaximum, {0}, EFI_UNSUPPORTED},
      {Policy, {1}, EFI_BAD_BUFFER_SIZE},
      {Policy, {2, 0, 0, 0}, EFI_INVALID_PARAMETER},
      {Manual, {10, 0, 2, 9}, EFI_BAD_BUFFER_SIZE},
      {Manual, {10, 0, 2, 255, 255, 255, 255, 0}, EFI_INVALID_PARAMETER},
      {Gateways, {10, 0, 2}, EFI_BAD_BUFFER_SIZE},
      {Gateways, {10, 0, 2, 0}, EFI_INVALID_PARAMETER},
      {Gateways, {10, 0, 2, 7, 10, 0, 2, 7}, EFI_INVALID_PARAMETER},
      {Dns, {8, 8, 8, 8, 0, 0, 0, 0}, EFI_INVALID_PARAMETER},
      {Dns, {10, 0, 2, 4, 10, 0, 2, 3}, EFI_SUCCESS},  // the same list, which stays as it was
  };
  for (const auto& [Type, Data, Expected] : Cases) EXPECT_EQ(Set(Type, Data), Expected) << testing::PrintToString(Data);
  EXPECT_EQ(Routes(), RoutesBefore);
  EXPECT_EQ(Stored(), StoredBefore);

  EFI_IP4_CONFIG2_INTERFACE_INFO Short;
  size_t Size = sizeof Short;
  EXPECT_EQ(Config().GetData(&Config(), Info, &Size, &Short), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 152u);
}

TEST_F(Ip4Config, StaticSettingsLastInAVariableOfAFixedLayout) {
  EXPECT_EQ(Stored(), PolicyOnly(0));
  SetStaticAddress();
  ASSERT_OK(Set(Dns, NameServerAddress));
  EXPECT_EQ(Stored(),
            Sealed(JoinBytes({Frame{4, 0}, Frame{68, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0},
                              Frame{60, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0}, Frame{56, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0},
                              Frame{52, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}, BytesOf(NameServerAddress), BytesOf(Gateway),
                              BytesOf(Ours), BytesOf(StationMask), Frame(4)})));
  Frame RoutesBefore = Routes();
  RebootWithDriver();
  EXPECT_EQ(Routes(), RoutesBefore);
  EXPECT_THAT(Get(Dns), ElementsAre(10, 0, 2, 3));
  EXPECT_TRUE(AnswersPing());

  // Under this mask the stored gateway is a subnet's own address.
  ASSERT_OK(Set(Gateways, EFI_IPv4_ADDRESS{10, 0, 2, 128}));
  ASSERT_OK(Set(Manual, EFI_IP4_CONFIG2_MANUAL_ADDRESS{Ours, {255, 255, 255, 128}}));
  RebootWithDriver();
  EXPECT_EQ(Address(), Ours);
  EXPECT_THAT(Get(Gateways), IsEmpty());
}

TEST_F(Ip4Config, ANewAddressKeepsTheGatewaysThatStillFit) {
  SetStaticAddress();
  Frame RoutesBefore = Routes();
  ASSERT_OK(Set(Manual, EFI_IP4_CONFIG2_MANUAL_ADDRESS{{10, 0, 2, 16}, StationMask}));
  EXPECT_THAT(Get(Gateways), ElementsAre(10, 0, 2, 2));
  EXPECT_EQ(Routes(), RoutesBefore);

  // Under this mask the second gateway is a subnet's own address.
  ASSERT_OK(Set(Gateways, std::array<EFI_IPv4_ADDRESS, 2>{{{10, 0, 2, 2}, {10, 0, 2, 128}}}));
  ASSERT_OK(Set(Manual, EFI_IP4_CONFIG2_MANUAL_ADDRESS{Ours, {255, 255, 255, 128}}));
  EXPECT_THAT(Get(Gateways), ElementsAre(10, 0, 2, 2));
  EXPECT_THAT(Routes(), ElementsAre(10, 0, 2, 0, 255, 255, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 2, 2));
}

TEST_F(Ip4Config, ACorruptVariableGivesWayToTheDefaults) {
  Frame WrongSum = PolicyOnly(1);
  WrongSum[0] ^= 1;
  const Frame Cases[] = {
      WrongSum,
      Sealed({}),
      Sealed({9, 0, 16, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),          // too many records
      Sealed({1, 0, 17, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),          // data past the end
      Sealed({1, 0, 16, 0, 0, 0, 255, 255, 255, 255, 2, 0, 0, 0, 1, 0, 0, 0}),  // a size that wraps
      Sealed({1, 0, 16, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0}),          // no such type
  };
  for (const Frame& Corrupt : Cases) {
    ASSERT_OK(BootServices->UnloadImage(Image));
    ASSERT_OK(WriteVariable(VariableName, EFI_IP4_CONFIG2_PROTOCOL::Guid,
                            EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Corrupt));
    Image = LoadDriver("Quillon");
    ConnectAll();
    EXPECT_EQ(Stored(), PolicyOnly(0)) << "case " << &Corrupt - Cases;
  }
}

TEST_F(Ip4Config, ASettingThatCouldNotBeStoredIsReportedUntilItIs) {
  Host::InjectFault(FAULT::VariableWrite, 1, FAULT_SPAN::FromThenOn);
  EXPECT_TRUE(Failed(Set(Dns, NameServerAddress)));
  EXPECT_TRUE(Failed(Set(Dns, NameServerAddress)));
  Host::ClearFaults();
  EXPECT_OK(Set(Dns, NameServerAddress));
  RebootWithDriver();
  EXPECT_THAT(Get(Dns), ElementsAre(10, 0, 2, 3));
}

TEST_F(Ip4Config, AnInstanceThatWantsTheDefaultAddressStartsDhcpAndWaits) {
  Ip4User User{Card};
  EXPECT_EQ(User.Configure(DefaultSettings), EFI_NO_MAPPING);
  EXPECT_EQ(User.Send(Gateway), EFI_NO_MAPPING);
  EXPECT_EQ(User.Group(true, {224, 1, 1, 1}), EFI_NO_MAPPING);
  EXPECT_EQ(User.Ip->Cancel(User.Ip, nullptr), EFI_NO_MAPPING);
  Cable->AnswersDhcp = true;
  ASSERT_TRUE(GetsAddress(Ours));
  TakeSent();
  EXPECT_OK(User.Send(FarAway));
  EXPECT_EQ(TakeSent().at(0).Header.Source, Ours);
}

TEST_F(Ip4Config, DhcpReplacesTheStaticSettingsAndIsAskedAgainForEachNewLink) {
  SetStaticAddress();
  TOKEN PolicyChanged, GatewayChanged;
  ASSERT_OK(Config().RegisterDataNotify(&Config(), Policy, PolicyChanged.Event));
  EXPECT_EQ(Config().RegisterDataNotify(&Config(), Policy, PolicyChanged.Event), EFI_ACCESS_DENIED);
  ASSERT_OK(Config().RegisterDataNotify(&Config(), Gateways, GatewayChanged.Event));
  Cable->AnswersDhcp = true;
  Cable->LeasedAddress = {10, 0, 2, 40};
  ASSERT_OK(Set(Policy, Ip4Config2PolicyDhcp));
  ASSERT_TRUE(GetsAddress({10, 0, 2, 40}));
  EXPECT_EQ(GatewayChanged.Signals, 1);
  EXPECT_THAT(Get(Manual), IsEmpty());
  EXPECT_THAT(Get(Dns), ElementsAre(10, 0, 2, 3));
  for (auto Type : {Manual, Gateways, Dns}) EXPECT_EQ(Set(Type, Frame{10, 0, 2, 9, 255, 0, 0, 0}), EFI_WRITE_PROTECTED);

  TakeSent();
  EXPECT_OK(Set(Policy, Ip4Config2PolicyDhcp));
  EXPECT_EQ(PolicyChanged.Signals, 2);
  EXPECT_THAT(TakeSent(), IsEmpty());
  EXPECT_EQ(Stored(), PolicyOnly(1));
  EXPECT_OK(Config().UnregisterDataNotify(&Config(), Policy, PolicyChanged.Event));
  EXPECT_EQ(Config().UnregisterDataNotify(&Config(), Policy, PolicyChanged.Event), EFI_NOT_FOUND);

  Cable->LeasedAddress = {10, 0, 2, 41};
  Adapter->SetMediaPresent(false);
  AdvanceTime(1s);
  Adapter->SetMediaPresent(true);
  EXPECT_TRUE(GetsAddress({10, 0, 2, 41}));
}

TEST_F(Ip4Config, AStoredDhcpPolicyWaitsForTheDhcpService) {
  ASSERT_OK(Set(Policy, Ip4Config2PolicyDhcp));
  Reboot();
  AddCardAndServices();
  Cable->AnswersDhcp = true;
  const EFI_GUID& Guid = EFI_DHCP4_SERVICE_BINDING_PROTOCOL::Guid;
  void* Service = *HandleProtocol(Card, Guid);
  ASSERT_OK(BootServices->UninstallProtocolInterface(Card, &Guid, Service));
  LoadDriver("Quillon");
  ConnectAll();
  EXPECT_FALSE(GetsAddress(Ours));
  ASSERT_OK(BootServices->InstallProtocolInterface(&Card, &Guid, EFI_NATIVE_INTERFACE, Service));
  EXPECT_TRUE(GetsAddress(Ours));
}

class Ip4Form : public Ip4Config {
 protected:
  static EFI_HII_HANDLE FormList() {
    return ListPackageLists(**LocateProtocol<EFI_HII_DATABASE_PROTOCOL>(), EFI_HII_PACKAGE_FORMS)->front();
  }

  void Open() {
    Start([] {
      auto* Browser = *LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
      EFI_HII_HANDLE List = FormList();
      return Browser->SendForm(Browser, &List, 1, nullptr, 0, nullptr, nullptr);
    });
  }

  void ExpectComplaint(std::string_view Complaint) {
    EXPECT_TRUE(User.Sees(Complaint)) << Complaint << "\n" << ScreenText();
    Type("\n");
  }

  FormUser User{*this};
};

TEST_F(Ip4Form, NamesItsCardAndSetsDhcp) {
  auto* Strings = *LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  auto StringAt = [&](EFI_STRING_ID Id) {
    return *FetchSizedText([&](size_t* Size, char16_t* Text) {
      return Strings->GetString(Strings, "en-US", FormList(), Id, Text, Size, nullptr);
    });
  };
  EXPECT_TRUE(StringAt(3) == u"Configure network parameters. (MAC:525400123456)");
  EXPECT_TRUE(StringAt(5) == u"MAC:525400123456");

  Open();
  EXPECT_THAT(User.Rows(), ElementsAre("Configured", "Save Changes and Exit"));
  User.Select("Configured");
  EXPECT_THAT(User.Rows(), SizeIs(7));
  User.Select("Enable DHCP");
  EXPECT_THAT(User.Rows(), ElementsAre("Configured", "Enable DHCP", "Save Changes and Exit"));
  Cable->AnswersDhcp = true;
  User.Select("Save Changes and Exit");
  EXPECT_TRUE(GetsAddress(Ours));
}

TEST_F(Ip4Form, RefusesWhatIsUnfitAndSavesTheRest) {
  Open();
  User.Select("Configured");
  const std::array<const char*, 4> Fields[] = {
      {"Local IP Address", "255.255.255.255", "Invalid IP address!", "10.0.2.15"},
      {"Local NetMask", "255.0.255.0", "Invalid Subnet Mask!", "255.255.255.0"},
      {"Local DNS Servers", "8.8.8.8 1.1.1", "Invalid Dns Server!", "8.8.8.8  1.1.1.1"},
      {"Local Gateway", "10.0.2.256", "Invalid Gateway!", "10.0.2.255"},
  };
  for (auto [Row, Unfit, Complaint, Fit] : Fields) {
    User.Set(Row, Unfit);
    ExpectComplaint(Complaint);
    User.Set(Row, Fit);
  }
  User.Select("Save Changes and Exit");
  ExpectComplaint("Invalid Gateway!");
  EXPECT_EQ(Stored(), PolicyOnly(0));

  User.Set("Local Gateway", "10.0.2.2");
  User.Select("Save Changes and Exit");
  EXPECT_TRUE(AnswersPing());
  EXPECT_THAT(Get(Dns), ElementsAre(8, 8, 8, 8, 1, 1, 1, 1));
  RebootWithDriver();
  Open();
  EXPECT_EQ(User.Value("Local IP Address"), "[10.0.2.15]");
  EXPECT_EQ(User.Value("Local Gateway"), "[10.0.2.2]");
  EXPECT_EQ(User.Value("Local DNS Servers"), "[8.8.8.8 1.1.1.1]");
}

TEST_F(Ip4Form, AGatewayOfZerosMeansNone) {
  SetStaticAddress();
  Open();
  User.Set("Local Gateway", "0.0.0.0");
  User.Select("Save Changes and Exit");
  EXPECT_FALSE(IsWaiting()) << ScreenText();
  EXPECT_THAT(Get(Gateways), IsEmpty());
  EXPECT_EQ(Address(), Ours);

  Open();
  EXPECT_EQ(User.Value("Local IP Address"), "[10.0.2.15]");
  EXPECT_EQ(User.Value("Local Gateway"), "[0.0.0.0]");
}

TEST_F(Ip4Form, TheDnsFieldHoldsWholeAddressesAndNeedsNoTerminator) {
  SetStaticAddress();
  ASSERT_OK(Set(Dns, Frame(40 * 4, 200)));
  Open();
  EXPECT_EQ(User.Value("Local DNS Servers").size(), 15 * 16 - 1 + 2);  // 15 servers shown, in brackets
  User.Select("Save Changes and Exit");
  EXPECT_EQ(Get(Dns), Frame(40 * 4, 200));

  auto* Access = *LocateProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>();
  const char16_t* Progress = nullptr;
  char16_t* Results = nullptr;
  ASSERT_OK(Access->ExtractConfig(Access, nullptr, &Progress, &Results));
  std::u16string Configuration{String::Adopt(Results).View()};
  std::string Full;
  for (int Count = 0; Count < 32; ++Count) Full += Count == 0 ? "1.1.1.1" : " 1.1.1.1";
  Configuration += u"&OFFSET=62&WIDTH=1fe&VALUE=";
  for (char Character : Full) Configuration += Character == '1' ? u"0031" : Character == '.' ? u"002e" : u"0020";
  EXPECT_OK(Access->RouteConfig(Access, Configuration.c_str(), &Progress));
  EXPECT_EQ(Get(Dns), Frame(32 * 4, 1));
}

}  // namespace
