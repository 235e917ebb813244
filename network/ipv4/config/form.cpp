// The IPv4 form: its questions, the checks of what is typed, and the way from its texts to the settings.
#include "network/ipv4/config/form.h"

#include "hii/message_box.h"
#include "hii/opcodes.h"
#include "network/ipv4/service.h"
#include "network/quillon_text.h"
#include "platform/base/format.h"

namespace {

namespace Text = QuillonText;
using NVDATA = IP4_CONFIG2_IFR_NVDATA;

constexpr VARSTORE Store{"9B942747-154E-4D29-A436-BF7100C8B53B"_guid, u"IP4_CONFIG2_IFR_NVDATA", 1, sizeof(NVDATA)};
constexpr EFI_FORM_ID MainForm = 1;
constexpr uint16_t NetworkDeviceClass = 4;
constexpr uint16_t SingleUseSubclass = 3;
constexpr uint8_t MinAddressLength = 7;
constexpr uint8_t MaxAddressLength = Ipv4TextSize - 1;
constexpr uint8_t MaxListLength = std::extent_v<decltype(NVDATA::DnsAddress)>;
constexpr size_t MaxTitleLength = 63;
constexpr EFI_IPv4_ADDRESS NoGateway{};  // how the field says that the subnet is all there is

enum : EFI_QUESTION_ID {
  ConfiguredQuestion = 0x100,
  DhcpQuestion,
  AddressQuestion,
  MaskQuestion,
  GatewayQuestion,
  DnsQuestion,
  SaveQuestion,
};

constexpr QUESTION Ask(EFI_QUESTION_ID Id, EFI_STRING_ID Prompt, EFI_STRING_ID Help, size_t Offset) {
  return {Id, Prompt, Help, Ifr::Callback, Store.At(Offset)};
}

constexpr auto StaticQuestions = Ifr::Join(
    Ifr::String(Ask(AddressQuestion, Text::LocalAddress, Text::LocalAddressHelp, offsetof(NVDATA, StationAddress)),
                MinAddressLength, MaxAddressLength),
    Ifr::String(Ask(MaskQuestion, Text::LocalMask, Text::LocalMaskHelp, offsetof(NVDATA, SubnetMask)), MinAddressLength,
                MaxAddressLength),
    Ifr::String(Ask(GatewayQuestion, Text::LocalGateway, Text::LocalGatewayHelp, offsetof(NVDATA, GatewayAddress)),
                MinAddressLength, MaxAddressLength),
    Ifr::String(Ask(DnsQuestion, Text::LocalDns, Text::LocalDnsHelp, offsetof(NVDATA, DnsAddress)), MinAddressLength,
                MaxListLength));

constexpr auto NotConfigured = Ifr::Equals(ConfiguredQuestion, 0);

constexpr auto Statements = Ifr::Join(
    Ifr::CheckBox(Ask(ConfiguredQuestion, Text::Configured, Text::ConfiguredHelp, offsetof(NVDATA, Configure))),
    Ifr::SuppressIf(NotConfigured,
                    Ifr::CheckBox(Ask(DhcpQuestion, Text::EnableDhcp, Text::EnableDhcp, offsetof(NVDATA, DhcpEnable)))),
    Ifr::SuppressIf(Ifr::Or(Ifr::Equals(DhcpQuestion, 1), NotConfigured), StaticQuestions), Ifr::Subtitle(Text::Blank),
    Ifr::Action({SaveQuestion, Text::SaveAndExit, Text::Blank}));

constexpr auto Forms =
    Ifr::Package(Ifr::FormSet(Store.Guid, Text::FormSetTitle, Text::FormSetHelp, EFI_HII_PLATFORM_SETUP_FORMSET_GUID,
                              Ifr::Extension(IFR_EXTENSION::Class, NetworkDeviceClass),
                              Ifr::Extension(IFR_EXTENSION::Subclass, SingleUseSubclass), Ifr::DefaultStores(),
                              Ifr::VarStore<Store>(), Ifr::Form(MainForm, Text::FormTitle, Statements)));

constexpr FORM_SET_DECLARATION Ip4FormSet{Store.Guid, "9FB1A1F3-3B71-4324-B39A-745CBB015FFF"_guid, Forms,
                                          Text::Messages};

constexpr StringView InvalidAddress = u"Invalid IP address!";
constexpr StringView InvalidMask = u"Invalid Subnet Mask!";
constexpr StringView InvalidGateway = u"Invalid Gateway!";
constexpr StringView InvalidDns = u"Invalid Dns Server!";

EFI_STATUS Refuse(StringView Complaint) {
  ShowMessageBox({Complaint});
  return EFI_INVALID_PARAMETER;
}

// Each of these gives a field's value, or tells the user what is wrong with it.

Result<EFI_IPv4_ADDRESS> ReadField(std::span<const char16_t> Field, StringView Complaint, auto IsFit) {
  auto Address = ParseIpv4UnicodeText(TextInField(Field));
  if (!Address || !IsFit(ToNumber(*Address))) return Refuse(Complaint);
  return Address;
}

Result<EFI_IPv4_ADDRESS> ReadMask(const NVDATA& Form) {
  return ReadField(Form.SubnetMask, InvalidMask, [](uint32_t Mask) { return CountMaskBits(Mask).has_value(); });
}

Result<Vector<EFI_IPv4_ADDRESS>> ParseIpv4ListText(std::span<const char16_t> Field) {
  Vector<EFI_IPv4_ADDRESS> Servers;
  for (StringView Rest = TextInField(Field); !Rest.empty();)
    if (StringView Word = TakeField(Rest, u' '); !Word.empty())
      TRY(Servers.Append(TRY(ReadField(Word, InvalidDns, IsSingleAddress))));
  return Servers;
}

// A field by itself, as the user leaves it.
Result<> CheckField(const NVDATA& Form, EFI_QUESTION_ID Question) {
  auto IsNoBroadcast = [](uint32_t Gateway) { return Gateway != LimitedBroadcast; };
  switch (Question) {
    case AddressQuestion: return ReadField(Form.StationAddress, InvalidAddress, IsSingleAddress).Status();
    case MaskQuestion: return ReadMask(Form).Status();
    case GatewayQuestion: return ReadField(Form.GatewayAddress, InvalidGateway, IsNoBroadcast).Status();
    case DnsQuestion: return ParseIpv4ListText(Form.DnsAddress).Status();
    default: return {};
  }
}

// As many as fit whole, with a terminator.
void FormatAddressList(AddressList Addresses, std::span<char16_t> Field) {
  size_t Used = 0;
  for (EFI_IPv4_ADDRESS Address : Addresses) {
    char16_t Buffer[Ipv4TextSize];
    StringView Separator = Used == 0 ? u"" : u" ";
    StringView Word = FormatIpv4Address(Address, Buffer);
    if (Used + Separator.size() + Word.size() >= Field.size()) return;
    Used += FormatInto(Field.subspan(Used), "%s%s", Separator, Word).size();
  }
}

// The field holds only the servers that fit in it whole, so one that comes back as it was shown stands for them all.
bool IsAsShown(std::span<const char16_t> Field, std::span<const char16_t> Shown) {
  return !TextInField(Shown).empty() && TextInField(Field) == TextInField(Shown);
}

}  // namespace

Ip4Form::Ip4Form(Ip4Service& Service) : FormSet(Ip4FormSet), Service(Service) {}

Result<> Ip4Form::Install() {
  TRY(Publish(TRY(DevicePathOf(Service.Controller))));
  Parent = TRY(decltype(Parent)::Open(Service.Controller, Handle(), EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));

  char16_t Title[MaxTitleLength + 1];
  StringView Mac = Service.Config.VariableName();
  auto Help = TRY(LookupString(Text::FormSetHelp));
  TRY(SetString(Text::FormSetHelp, FormatInto(Title, "%s (MAC:%s)", Help, Mac)));
  return SetString(Text::DeviceName, FormatInto(Title, "MAC:%s", Mac));
}

IP4_CONFIG2_IFR_NVDATA Ip4Form::DescribeSettings() const {
  DriverSection Section;
  const Ip4Interface& Interface = *Service.DefaultInterface;
  const Ip4Config2& Config = Service.Config;
  if (!Interface.IsConfigured()) return {};

  NVDATA Form{.Configure = 1, .DhcpEnable = Config.Policy() == Ip4Config2PolicyDhcp};
  if (Form.DhcpEnable || Config.Gateways().size() > 1) return Form;
  FormatIpv4Address(ToAddress(Interface.Address()), Form.StationAddress);
  FormatIpv4Address(ToAddress(Interface.Mask()), Form.SubnetMask);
  FormatIpv4Address(Config.Gateways().empty() ? NoGateway : Config.Gateways().front(), Form.GatewayAddress);
  FormatAddressList(Config.DnsServers(), Form.DnsAddress);
  return Form;
}

Result<> Ip4Form::ApplyIpv4FormSettings(const NVDATA& Form) {
  if (Form.Configure != 1) return {};
  Ip4Config2& Config = Service.Config;
  if (Form.DhcpEnable == 1) return Config.Set(Ip4Config2DataTypePolicy, BytesOf(Ip4Config2PolicyDhcp));

  EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual{.SubnetMask = TRY(ReadMask(Form))};
  uint32_t Mask = ToNumber(Manual.SubnetMask);
  auto FitsStation = [Mask](uint32_t Address) { return CheckStationAddress(Address, Mask); };
  auto FitsGateway = [Mask](uint32_t Address) { return Address == 0 || Mask == 0 || CheckIpv4Unicast(Address, Mask); };
  Manual.Address = TRY(ReadField(Form.StationAddress, InvalidAddress, FitsStation));
  EFI_IPv4_ADDRESS Gateway = TRY(ReadField(Form.GatewayAddress, InvalidGateway, FitsGateway));
  auto Servers = TRY(ParseIpv4ListText(Form.DnsAddress));
  if (NVDATA Shown = DescribeSettings(); IsAsShown(Form.DnsAddress, Shown.DnsAddress)) {
    DriverSection Section;
    Servers = TRY(Vector<EFI_IPv4_ADDRESS>::From(Config.DnsServers()));
  }

  TRY(Config.Set(Ip4Config2DataTypePolicy, BytesOf(Ip4Config2PolicyStatic)));
  TRY(Config.Set(Ip4Config2DataTypeManualAddress, BytesOf(Manual)));
  TRY(Config.Set(Ip4Config2DataTypeGateway, Gateway == NoGateway ? ByteView{} : BytesOf(Gateway)));
  return Servers.empty() ? EFI_SUCCESS : Config.Set(Ip4Config2DataTypeDnsServer, BytesOf(Servers));
}

EFI_STATUS Ip4Form::ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) {
  return ExtractBufferConfig(Store, Handle(), BytesOf(DescribeSettings()), Request, Progress, Results);
}

EFI_STATUS Ip4Form::RouteConfig(const char16_t* Configuration, const char16_t*& Progress) {
  Progress = Configuration;
  if (!CheckConfigHeader(Store, Configuration)) return EFI_NOT_FOUND;
  NVDATA Form{};
  TRY(ConfigToBuffer(Configuration, WritableBytesOf(Form), Progress));
  return ApplyIpv4FormSettings(Form).Status();
}

EFI_STATUS Ip4Form::Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE*,
                             EFI_BROWSER_ACTION_REQUEST* ActionRequest) {
  if (Action != EFI_BROWSER_ACTION_CHANGED) return EFI_UNSUPPORTED;
  NVDATA Form{};
  if (!GetBrowserBuffer(Store, WritableBytesOf(Form))) return EFI_NOT_FOUND;
  if (Question != SaveQuestion) return CheckField(Form, Question).Status();

  if (ActionRequest) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_SUBMIT;
  return ApplyIpv4FormSettings(Form).Status();
}
