#include "network/iscsi/config/port_editor.h"

#include <algorithm>

#include "hii/message_box.h"
#include "network/common/controller.h"
#include "platform/base/format.h"

namespace {

constexpr StringView SecretMark = u"************";
constexpr StringView InvalidAddressMessage = u"Invalid IP address!";

// The top two bits of an ISID are its format, and 0 is that of an OUI (RFC 3720, 10.12.5).
constexpr uint8_t IsidFormatBits = 0xC0;
constexpr size_t IsidQualifierSize = 3;

EFI_STATUS Refuse(StringView Reason) {
  ShowMessageBox({Reason});
  return EFI_INVALID_PARAMETER;
}

void FormatIsidText(const ISCSI_ISID& Id, std::span<char16_t> Text) {
  FormatInto(Text, "%02x%02x%02x%02x%02x%02x", Id[0], Id[1], Id[2], Id[3], Id[4], Id[5]);
}

void ShowAddress(EFI_IPv4_ADDRESS Address, std::span<char16_t> Field) {
  CopyToField(Field, {});
  FormatIpv4Address(Address, Field);
}

void ShowCredentials(const CHAP_CREDENTIALS& Pair, CHAP_FORM_FIELDS& Fields) {
  WidenField(Fields.Name, Pair.Name);
  CopyToField(Fields.Secret, TextInField(Pair.Secret).empty() ? StringView{} : SecretMark);
}

bool IsComplete(const CHAP_CREDENTIALS& Pair) {
  return !TextInField(Pair.Name).empty() && !TextInField(Pair.Secret).empty();
}

// Whether an address will do for one of the questions, under the subnet mask that is set.
using AddressRule = bool (*)(uint32_t Address, uint32_t Mask);

bool IsLocalAddress(uint32_t Address, uint32_t Mask) { return Mask == 0 || CheckIpv4Unicast(Address, Mask); }
bool IsSubnetMask(uint32_t Address, uint32_t) { return CountMaskBits(Address).has_value(); }
bool IsGateway(uint32_t Address, uint32_t Mask) { return Address == 0 || IsLocalAddress(Address, Mask); }
bool IsTargetAddress(uint32_t Address, uint32_t) { return IsSingleAddress(Address); }

}  // namespace

AsciiView NarrowField(std::span<char> To, std::span<const char16_t> From) {
  CopyToField(To, {});
  StringView Text = TextInField(From).substr(0, To.size() - 1);
  std::transform(Text.begin(), Text.end(), To.begin(), [](char16_t Wide) { return static_cast<char>(Wide); });
  return TextInField(To);
}

void WidenField(std::span<char16_t> To, std::span<const char> From) {
  CopyToField(To, {});
  ByteView Text = BytesOf(TextInField(From).substr(0, To.size() - 1));
  std::copy(Text.begin(), Text.end(), To.begin());
}

Result<> PortEditor::Load() {
  Port = TRY(FormatDashedMacString(Controller));
  if (auto Stored = ReadSessionSettings(Port); !IsDamagedOrAbsent(Stored.Status())) {
    Session = TRY(Stored);
  } else {
    CopyBytes(Session.IsId, BytesOf(TRY(ReadNicMacAddress(Controller)).Address));
    Session.IsId[0] &= ~IsidFormatBits;
  }
  auto Secrets = ReadChapSettings(Port, Chap);
  return IsDamagedOrAbsent(Secrets.Status()) ? EFI_SUCCESS : Secrets;
}

void PortEditor::LoadNicSettingsIntoForm(ISCSI_CONFIG_IFR_NVDATA& Data) const {
  Data.Enabled = Session.Enabled != 0;
  Data.InitiatorInfoFromDhcp = Session.InitiatorInfoFromDhcp != 0;
  ShowAddress(Session.LocalIp, Data.LocalIp);
  ShowAddress(Session.SubnetMask, Data.SubnetMask);
  ShowAddress(Session.Gateway, Data.Gateway);
  Data.TargetInfoFromDhcp = Session.TargetInfoFromDhcp != 0;
  WidenField(Data.TargetName, Session.TargetName);
  ShowAddress(Session.TargetIp, Data.TargetIp);
  Data.TargetPort = Session.TargetPort;
  FormatLunText(Session.BootLun, Data.BootLun);
  Data.ChapType = Chap.Type;
  ShowCredentials(Chap.Initiator, Data.Chap);
  ShowCredentials(Chap.Reverse, Data.ReverseChap);
  FormatIsidText(Session.IsId, Data.IsId);
}

Result<> PortEditor::Change(EFI_QUESTION_ID Question, ISCSI_CONFIG_IFR_NVDATA& Data) {
  auto ChangeAddress = [this](EFI_IPv4_ADDRESS& Setting, std::span<const char16_t> Field, AddressRule Allows,
                              StringView Refusal) -> Result<> {
    char Text[Ipv4TextSize];
    auto Address = ParseIpv4AsciiText(NarrowField(Text, Field));
    if (Address.Status() == EFI_OUT_OF_RESOURCES) return Address.Status();
    if (!Address || !Allows(ToNumber(*Address), ToNumber(Session.SubnetMask))) return Refuse(Refusal);
    Setting = *Address;
    return {};
  };

  switch (Question) {
    case LocalIpQuestion: return ChangeAddress(Session.LocalIp, Data.LocalIp, IsLocalAddress, InvalidAddressMessage);
    case SubnetMaskQuestion:
      return ChangeAddress(Session.SubnetMask, Data.SubnetMask, IsSubnetMask, u"Invalid Subnet Mask!");
    case GatewayQuestion: return ChangeAddress(Session.Gateway, Data.Gateway, IsGateway, u"Invalid Gateway!");
    case TargetIpQuestion:
      return ChangeAddress(Session.TargetIp, Data.TargetIp, IsTargetAddress, InvalidAddressMessage);
    case TargetNameQuestion: return ChangeTargetName(Data);
    case LunQuestion: return ChangeLun(Data);
    case IsidQuestion: ChangeIsid(Data); break;
    case ChapNameQuestion: NarrowField(Chap.Initiator.Name, Data.Chap.Name); break;
    case ChapSecretQuestion: NarrowField(Chap.Initiator.Secret, Data.Chap.Secret); break;
    case ReverseNameQuestion: NarrowField(Chap.Reverse.Name, Data.ReverseChap.Name); break;
    case ReverseSecretQuestion: NarrowField(Chap.Reverse.Secret, Data.ReverseChap.Secret); break;
    case DhcpQuestion:
      if (!Data.InitiatorInfoFromDhcp) Data.TargetInfoFromDhcp = false;
      break;
    default: break;
  }
  return {};
}

Result<> PortEditor::ChangeTargetName(const ISCSI_CONFIG_IFR_NVDATA& Data) {
  ISCSI_NAME Name;
  size_t Length = NarrowField(Name, Data.TargetName).size();
  if (!CheckIscsiNameSyntax({Name.data(), Length})) return Refuse(InvalidNameMessage);
  Session.TargetName = Name;
  return {};
}

Result<> PortEditor::ChangeLun(const ISCSI_CONFIG_IFR_NVDATA& Data) {
  char Text[sizeof Data.BootLun / sizeof(char16_t)];
  auto Lun = ParseLunText(NarrowField(Text, Data.BootLun));
  if (!Lun) return Refuse(u"Invalid LUN string!");
  Session.BootLun = *Lun;
  return {};
}

void PortEditor::ChangeIsid(ISCSI_CONFIG_IFR_NVDATA& Data) {
  StringView Digits = TextInField(Data.IsId);
  if (auto Number = ParseUnsigned(Digits, 16); Number && Digits.size() == 2 * IsidQualifierSize) {
    BigEndian Qualifier{*Number};
    CopyBytes(ByteSpan{Session.IsId}.last(IsidQualifierSize), BytesOf(Qualifier).last(IsidQualifierSize));
  } else {
    ShowMessageBox({u"Error! Input is incorrect, please input 6 hex numbers!"});
  }
  FormatIsidText(Session.IsId, Data.IsId);
}

Result<> PortEditor::Save(const ISCSI_CONFIG_IFR_NVDATA& Data) {
  if (Data.ChapType > CHAP_TYPE::Mutual) return EFI_INVALID_PARAMETER;
  Session.Enabled = Data.Enabled;
  Session.InitiatorInfoFromDhcp = Data.InitiatorInfoFromDhcp;
  Session.TargetInfoFromDhcp = Data.TargetInfoFromDhcp;
  Session.TargetPort = Data.TargetPort != 0 ? Data.TargetPort : DefaultTargetPort;
  Chap.Type = Data.ChapType;
  if (StringView Objection = FindObjection(); !Objection.empty()) return Refuse(Objection);
  return StorePortSettings(Port, Session, Chap);
}

StringView PortEditor::FindObjection() const {
  if (!Session.Enabled) return {};
  if (uint32_t Gateway = ToNumber(Session.Gateway); !Session.InitiatorInfoFromDhcp && Gateway != 0) {
    uint32_t Mask = ToNumber(Session.SubnetMask);
    if (Mask == 0) return u"Gateway address is set but subnet mask is zero.";
    if ((ToNumber(Session.LocalIp) ^ Gateway) & Mask) return u"Local IP and Gateway are not in the same subnet.";
  }
  if (!Session.TargetInfoFromDhcp) {
    if (!IsSingleAddress(ToNumber(Session.TargetIp))) return u"Target IP is invalid!";
    if (TextInField(Session.TargetName).empty()) return u"iSCSI target name is NULL!";
  }
  if (Chap.Type != CHAP_TYPE::None && !IsComplete(Chap.Initiator)) return u"CHAP Name or CHAP Secret is invalid!";
  if (Chap.Type == CHAP_TYPE::Mutual && !IsComplete(Chap.Reverse))
    return u"Reverse CHAP Name or Reverse CHAP Secret is invalid!";
  return {};
}
