// ifconfig: lists, renews and changes the IPv4 settings of the network interfaces.
#include "shell/commands/network/ifconfig.h"

#include "platform/base/protocol.h"
#include "shell/lib/network_media.h"

namespace {

constexpr COMMAND_OPTION Options[] = {
    {u"-l", OPTION_VALUE}, {u"-r", OPTION_VALUE}, {u"-c", OPTION_VALUE}, {u"-s", OPTION_VALUE_LIST}};

using InterfaceList = Vector<IFCONFIG_INTERFACE_ENTRY>;

template <class T>
Result<Vector<T>> ReadItem(EFI_IP4_CONFIG2_PROTOCOL* Config, EFI_IP4_CONFIG2_DATA_TYPE Type) {
  return FetchSized<T>([&](size_t* Size, T* Data) { return Config->GetData(Config, Type, Size, Data); });
}

Result<InterfaceList> ReadInterfaces(std::optional<StringView> Name) {
  auto Controllers = TRY(HandlesWith(EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid));
  if (Controllers.empty()) return EFI_NOT_FOUND;
  InterfaceList Interfaces;
  for (EFI_HANDLE Controller : Controllers) {
    auto* Config = TRY(HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(Controller));
    IFCONFIG_INTERFACE_ENTRY Entry{Controller, Config, TRY(ReadItem<uint8_t>(Config, Ip4Config2DataTypeInterfaceInfo))};
    if (Entry.InfoBlock.size() < sizeof Entry.Info()) return EFI_BAD_BUFFER_SIZE;
    if (Name && TextInField(Entry.Info().Name) != *Name) continue;

    auto Servers = ReadItem<EFI_IPv4_ADDRESS>(Config, Ip4Config2DataTypeDnsServer);
    if (Servers.Status() != EFI_NOT_FOUND) Entry.DnsServers = TRY(Servers);
    size_t Size = sizeof Entry.Policy;
    TRY(Config->GetData(Config, Ip4Config2DataTypePolicy, &Size, &Entry.Policy));
    TRY(Interfaces.Append(std::move(Entry)));
    if (Name) break;
  }
  return Interfaces;
}

// All interfaces, or the one with a name. If there is no such one, the user is told and the list is empty.
Result<InterfaceList> CollectInterfaces(std::optional<StringView> Name) {
  auto Interfaces = ReadInterfaces(Name);
  if (!Interfaces) return EFI_NOT_FOUND;
  if (Interfaces->empty()) PrintHiiMessage(Text::IfconfigBadName);
  return Interfaces;
}

void PrintAddress(MESSAGE Message, EFI_IPv4_ADDRESS Address, const auto&... Before) {
  PrintHiiMessage(Message, Before..., Address.Addr[0], Address.Addr[1], Address.Addr[2], Address.Addr[3]);
}

void PrintLabelledAddress(MESSAGE Label, EFI_IPv4_ADDRESS Address) {
  PrintHiiMessage(Label);
  PrintAddress(Text::IfconfigAddress, Address);
}

StringView DescribeMedia(EFI_HANDLE Controller) {
  auto Media = GetNetworkMediaState(Controller);
  if (!Media) return u"Media state unknown";
  return Media->State == EFI_SUCCESS ? u"Media present" : u"Media disconnected";
}

void PrintMacAddress(const EFI_IP4_CONFIG2_INTERFACE_INFO& Info) {
  PrintHiiMessage(Text::IfconfigMacLabel);
  for (size_t Index = 0; Index < Info.HwAddressSize && Index < sizeof Info.HwAddress; ++Index) {
    if (Index != 0) PrintHiiMessage(Text::IfconfigMacSeparator);
    PrintHiiMessage(Text::IfconfigMacByte, Info.HwAddress.Addr[Index]);
  }
  PrintHiiMessage(Text::IfconfigNewLine);
}

void PrintRoutes(std::span<const EFI_IP4_ROUTE_TABLE> Routes) {
  constexpr EFI_IPv4_ADDRESS Zero{};
  EFI_IPv4_ADDRESS DefaultGateway{};
  for (const auto& Route : Routes)
    if (Route.SubnetAddress == Zero && Route.SubnetMask == Zero) DefaultGateway = Route.GatewayAddress;
  PrintLabelledAddress(Text::IfconfigGatewayLabel, DefaultGateway);

  PrintHiiMessage(Text::IfconfigRoutes, Routes.size());
  for (size_t Index = 0; const auto& Route : Routes) {
    PrintHiiMessage(Text::IfconfigRoute, Index++);
    PrintAddress(Text::IfconfigRouteField, Route.SubnetAddress, u"Subnet ");
    PrintAddress(Text::IfconfigRouteField, Route.SubnetMask, u"Netmask");
    PrintAddress(Text::IfconfigRouteField, Route.GatewayAddress, u"Gateway");
  }
}

void PrintInterface(const IFCONFIG_INTERFACE_ENTRY& Interface) {
  const EFI_IP4_CONFIG2_INTERFACE_INFO& Info = Interface.Info();
  PrintHiiMessage(Text::IfconfigRule);
  PrintHiiMessage(Text::IfconfigName, TextInField(Info.Name));
  PrintHiiMessage(Text::IfconfigMedia, DescribeMedia(Interface.NicHandle));
  PrintHiiMessage(Interface.Policy == Ip4Config2PolicyDhcp ? Text::IfconfigDhcpPolicy : Text::IfconfigStaticPolicy);
  PrintMacAddress(Info);
  PrintLabelledAddress(Text::IfconfigAddressLabel, Info.StationAddress);
  PrintLabelledAddress(Text::IfconfigMaskLabel, Info.SubnetMask);
  PrintRoutes({Info.RouteTable, Info.RouteTableSize});
  PrintHiiMessage(Text::IfconfigDnsLabel);
  for (EFI_IPv4_ADDRESS Server : Interface.DnsServers) {
    PrintAddress(Text::IfconfigDnsServer, Server);
    PrintHiiMessage(Text::IfconfigNewLine);
  }
}

Result<SHELL_STATUS> ListInterfaces(std::optional<StringView> Name) {
  for (const auto& Interface : TRY(CollectInterfaces(Name))) PrintInterface(Interface);
  PrintHiiMessage(Text::IfconfigRule);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> RenewInterfaces(std::optional<StringView> Name) {
  for (const auto& Interface : TRY(CollectInterfaces(Name))) {
    if (Name) TRY(Interface.SetPolicy(Ip4Config2PolicyStatic));  // drops the lease
    TRY(Interface.SetPolicy(Ip4Config2PolicyDhcp));
  }
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> SetInterface(std::optional<StringView> Line) {
  if (!Line) return RefusePlainly(Text::IfconfigNoName);
  Vector<StringView> Words;
  while (!Line->empty())
    if (!Words.Append(TakeField(*Line, u' '))) return Fail(SHELL_OUT_OF_RESOURCES, Text::AllocationFailed);
  if (Words.size() < 2) return RefusePlainly(Text::IfconfigNoSetting);

  auto Interfaces = TRY(CollectInterfaces(Words.front()));
  if (Interfaces.empty()) return SHELL_INVALID_PARAMETER;
  TRY(ChangeInterface(Interfaces.front(), std::span{Words}.subspan(1)));
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandIfconfig(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-c")) return RefusePlainly(Text::IfconfigUnsupported, u"-c");
  bool Lists = Arguments.IsOptionPresent(u"-l");
  bool Renews = Arguments.IsOptionPresent(u"-r");
  bool Sets = Arguments.IsOptionPresent(u"-s");
  if (Lists + Renews + Sets > 1) return Refuse(Text::IfconfigConflict);
  if (Lists) return ListInterfaces(Arguments.GetOptionValue(u"-l"));
  if (Renews) return RenewInterfaces(Arguments.GetOptionValue(u"-r"));
  if (Sets) return SetInterface(Arguments.GetOptionValue(u"-s"));
  return RefusePlainly(Text::IfconfigNoFlag);
}

}  // namespace

extern const COMMAND IfconfigCommand{
    .Name = u"ifconfig", .Handler = CommandIfconfig, .Manual = Text::IfconfigManual, .Options = Options};
