#include "network/iscsi/dhcp.h"

#include "platform/uefi/dhcp4.h"

namespace {

// RFC 2132.
enum OPTION : uint8_t {
  SubnetMask = 1,
  Router = 3,
  NameServers = 6,
  RootPath = 17,
  ServerIdentifier = 54,
  ParameterRequestList = 55,
};

using DhcpChild = ServiceChild<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL>;
using OptionList = Vector<EFI_DHCP4_PACKET_OPTION*>;

Result<OptionList> ListOptions(EFI_DHCP4_PROTOCOL* Dhcp, EFI_DHCP4_PACKET* Packet) {
  return FetchSized<EFI_DHCP4_PACKET_OPTION*>([&](size_t* Size, EFI_DHCP4_PACKET_OPTION** Options) {
    auto Count = static_cast<uint32_t>(*Size / sizeof *Options);
    EFI_STATUS Status = Dhcp->Parse(Dhcp, Packet, &Count, Options);
    *Size = Count * sizeof *Options;
    return Status;
  });
}

// "iscsi:server:protocol:port:LUN:target name". Gives the settings with that target.
Result<ISCSI_SESSION_SETTINGS> ParseRootPath(AsciiView Path, ISCSI_SESSION_SETTINGS Settings) {
  if (TakeField(Path, ':') != "iscsi" || Path.empty()) return EFI_NOT_FOUND;
  AsciiView Server = TakeField(Path, ':');
  AsciiView Protocol = TakeField(Path, ':');
  AsciiView PortText = TakeField(Path, ':');
  AsciiView Lun = TakeField(Path, ':');
  AsciiView Name = Path;
  if (Name.empty() || (!Protocol.empty() && Protocol != "6")) return EFI_INVALID_PARAMETER;

  Settings.TargetIp = TRY(ParseIpv4AsciiText(Server));
  uint64_t Port = PortText.empty() ? DefaultTargetPort : TRY(ParseUnsigned(PortText));
  if (Port > UINT16_MAX) return EFI_INVALID_PARAMETER;
  Settings.TargetPort = static_cast<uint16_t>(Port);
  Settings.BootLun = TRY(ParseLunText(Lun));
  if (!CopyToField(Settings.TargetName, Name)) return EFI_INVALID_PARAMETER;
  TRY(CheckIscsiNameSyntax({Settings.TargetName.data(), Name.size()}));
  return Settings;
}

// DHCP4 shows the offer that it selects last, so that is the one whose target stays.
EFI_STATUS CheckOffer(EFI_DHCP4_PROTOCOL* Dhcp, void* Context, EFI_DHCP4_STATE, EFI_DHCP4_EVENT Step,
                      EFI_DHCP4_PACKET* Offer, EFI_DHCP4_PACKET**) {
  if (Step != Dhcp4RcvdOffer && Step != Dhcp4SelectOffer) return EFI_SUCCESS;
  auto& Settings = *static_cast<ISCSI_SESSION_SETTINGS*>(Context);
  for (const auto* Option : OrEmpty(ListOptions(Dhcp, Offer))) {
    if (Option->OpCode != RootPath) continue;
    Settings = TRY(ParseRootPath(TextInField({reinterpret_cast<const char*>(Option->Data), Option->Length}), Settings));
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

Result<LEASE_DETAILS> ReadLeaseDetails(EFI_DHCP4_PROTOCOL* Dhcp, EFI_DHCP4_PACKET* Reply) {
  constexpr size_t AddressSize = sizeof(EFI_IPv4_ADDRESS);
  auto Options = ListOptions(Dhcp, Reply);
  if (!Options) return Options.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_DEVICE_ERROR;

  LEASE_DETAILS Details{};
  for (const auto* Option : *Options) {
    ByteView Value = BytesAt(Option->Data, Option->Length);
    if (Option->OpCode == NameServers) {
      if (Value.empty() || Value.size() % AddressSize != 0) return EFI_INVALID_PARAMETER;
      Details.PrimaryDns = *ReadAt<EFI_IPv4_ADDRESS>(Value);
      Details.SecondaryDns = OrEmpty(ReadAt<EFI_IPv4_ADDRESS>(Value, AddressSize));
    } else if (Option->OpCode == ServerIdentifier) {
      if (Value.size() != AddressSize) return EFI_INVALID_PARAMETER;
      Details.DhcpServer = *ReadAt<EFI_IPv4_ADDRESS>(Value);
    }
  }
  return Details;
}

}  // namespace

Result<> RunIscsiDhcp(ISCSI_SESSION& Session, EFI_HANDLE Controller) {
  TRY(AwaitLink(Controller));
  auto Dhcp = TRY(DhcpChild::Create(Controller));
  Finally Stop{[&] {
    Dhcp->Stop(Dhcp.Get());
    Dhcp->Configure(Dhcp.Get(), nullptr);
  }};

  ISCSI_SESSION_SETTINGS& Settings = Session.Settings;
  bool WantsTarget = Settings.TargetInfoFromDhcp;
  uint8_t WishCount = WantsTarget ? 4 : 3;
  uint8_t Wishes[] = {ParameterRequestList, WishCount, SubnetMask, Router, NameServers, RootPath};
  auto* Option = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(Wishes);
  EFI_DHCP4_CONFIG_DATA Config{.Dhcp4Callback = WantsTarget ? CheckOffer : nullptr,
                               .CallbackContext = &Settings,
                               .OptionCount = 1,
                               .OptionList = &Option};
  TRY(Dhcp->Configure(Dhcp.Get(), &Config));
  TRY(Dhcp->Start(Dhcp.Get(), nullptr));

  EFI_DHCP4_MODE_DATA Mode;
  TRY(Dhcp->GetModeData(Dhcp.Get(), &Mode));
  if (Mode.State != Dhcp4Bound) return EFI_NO_MAPPING;
  Settings.LocalIp = Mode.ClientAddress;
  Settings.SubnetMask = Mode.SubnetMask;
  Settings.Gateway = Mode.RouterAddress;
  Session.Lease = TRY(ReadLeaseDetails(Dhcp.Get(), Mode.ReplyPacket));
  return {};
}
