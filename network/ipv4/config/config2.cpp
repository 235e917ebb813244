// The data items of the configuration II protocol: reading, checking, applying and saving them.
#include "network/ipv4/config/config2.h"

#include "network/common/controller.h"
#include "network/ipv4/service.h"
#include "platform/base/format.h"

namespace {

constexpr EFI_IP4_CONFIG2_DATA_TYPE AddressItems[] = {Ip4Config2DataTypeManualAddress, Ip4Config2DataTypeGateway,
                                                      Ip4Config2DataTypeDnsServer};

bool Lists(AddressList Addresses, EFI_IPv4_ADDRESS Wanted) {
  for (EFI_IPv4_ADDRESS Address : Addresses)
    if (Address == Wanted) return true;
  return false;
}

}  // namespace

void Ip4Config2::IP4_CONFIG2_DATA_ITEM::Store(Bytes NewData) {
  Data = std::move(NewData);
  Status = Data.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

void Ip4Config2::IP4_CONFIG2_DATA_ITEM::SignalWatchers() const {
  for (EFI_EVENT Watcher : Watchers) SignalUser(Watcher);
}

Ip4Config2::Ip4Config2(Ip4Service& Service)
    : EFI_IP4_CONFIG2_PROTOCOL{.SetData = Thunk<&Ip4Config2::SetData>,
                               .GetData = Thunk<&Ip4Config2::GetData>,
                               .RegisterDataNotify = Thunk<&Ip4Config2::RegisterDataNotify>,
                               .UnregisterDataNotify = Thunk<&Ip4Config2::UnregisterDataNotify>},
      Service(Service) {}

Result<> Ip4Config2::Initialize(uint16_t InterfaceIndex) {
  const EFI_SIMPLE_NETWORK_MODE& Card = Service.Link.Mode();
  FormatInto(Identity.Name, "eth%d", InterfaceIndex);
  Identity.IfType = Card.IfType;
  Identity.HwAddressSize = Card.HwAddressSize;
  Identity.HwAddress = Card.CurrentAddress;
  MacText = TRY(FormatNicMacString(Service.Controller));
  return {};
}

Result<> Ip4Config2::ApplyStoredSettings() {
  auto Variable = ReadIp4ConfigVariable(MacText);
  if (Variable.Status() == EFI_NOT_FOUND) {
    Ignore(Save());  // only the defaults would be lost; the network works without a store
    return {};
  }
  auto Stored = TRY(Variable);
  for (auto Type : {Ip4Config2DataTypePolicy, AddressItems[0], AddressItems[1], AddressItems[2]}) {
    if (Stored[Type].empty()) continue;
    // An item that is refused, such as a gateway that a later mask made unfit, must not keep the driver from starting.
    EFI_STATUS Status = Apply(Type, Stored[Type]).Status();
    if (Status != EFI_ABORTED && Status != EFI_INVALID_PARAMETER && Status != EFI_BAD_BUFFER_SIZE) TRY(Status);
    if (CurrentPolicy == Ip4Config2PolicyDhcp) break;
  }
  return {};
}

Result<> Ip4Config2::Save() {
  PerDataType<ByteView> Lasting;
  Lasting[Ip4Config2DataTypePolicy] = BytesOf(CurrentPolicy);
  if (CurrentPolicy == Ip4Config2PolicyStatic)  // what DHCP says is asked anew each time
    for (auto Type : AddressItems) Lasting[Type] = Items[Type].Data;
  auto Outcome = WriteIp4ConfigVariable(MacText, Lasting);
  Unsaved = Failed(Outcome);
  return Outcome;
}

Result<> Ip4Config2::SetData(EFI_IP4_CONFIG2_DATA_TYPE Type, size_t Size, const void* Data) {
  if ((Size == 0) != (Data == nullptr)) return EFI_INVALID_PARAMETER;
  if (Type >= Ip4Config2DataTypeMaximum) return EFI_UNSUPPORTED;
  return Set(Type, BytesAt(Data, Size));
}

Result<> Ip4Config2::Set(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data) {
  DriverSection Section;
  if (Items[Type].Status == EFI_NOT_READY) return EFI_ACCESS_DENIED;
  EFI_STATUS Status = Apply(Type, Data).Status();
  bool Changed = Status != EFI_ABORTED;
  if (Changed) TRY(Status);
  Items[Type].SignalWatchers();
  return Changed || Unsaved ? Save() : EFI_SUCCESS;
}

Result<> Ip4Config2::Apply(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data) {
  switch (Type) {
    case Ip4Config2DataTypePolicy: return SetPolicy(Data);
    case Ip4Config2DataTypeManualAddress: return SetManualAddress(Data);
    case Ip4Config2DataTypeGateway: return SetGateways(Data);
    case Ip4Config2DataTypeDnsServer:
      return CurrentPolicy == Ip4Config2PolicyStatic ? SetDnsServerList(Data) : EFI_WRITE_PROTECTED;
    default: return EFI_WRITE_PROTECTED;
  }
}

Result<> Ip4Config2::SetPolicy(ByteView Data) {
  if (Data.size() != sizeof CurrentPolicy) return EFI_BAD_BUFFER_SIZE;
  auto Wanted = TRY(ReadAt<EFI_IP4_CONFIG2_POLICY>(Data));
  if (Wanted >= Ip4Config2PolicyMax) return EFI_INVALID_PARAMETER;
  if (Wanted == CurrentPolicy && (Wanted == Ip4Config2PolicyStatic || DhcpSucceeded)) return EFI_ABORTED;

  TRY(Service.ReplaceDefaultInterface());
  if (std::exchange(CurrentPolicy, Wanted) != Wanted) {
    DhcpSucceeded = false;
    DestroyDhcpChild();
    for (auto Type : AddressItems) {
      Items[Type].Store({});
      Items[Type].SignalWatchers();
    }
  }
  // The policy holds even while DHCP cannot start; setting it again tries again.
  Ignore(BeginDhcpConfiguration());
  return {};
}

Result<> Ip4Config2::SetManualAddress(ByteView Data) {
  if (Data.size() % sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS) != 0) return EFI_BAD_BUFFER_SIZE;
  if (CurrentPolicy != Ip4Config2PolicyStatic) return EFI_WRITE_PROTECTED;
  IP4_CONFIG2_DATA_ITEM& Item = Items[Ip4Config2DataTypeManualAddress];
  if (Data.empty()) {
    TRY(Service.ReplaceDefaultInterface());
    Item.Store({});
    return {};
  }

  auto [Address, Mask] = TRY(ReadAt<EFI_IP4_CONFIG2_MANUAL_ADDRESS>(Data));
  if (!CheckStationAddress(ToNumber(Address), ToNumber(Mask))) return EFI_INVALID_PARAMETER;
  Item.Data = TRY(Bytes::From(Data));
  Item.Status = EFI_NOT_READY;
  Service.Reconfigure = true;
  Item.Status = Service.SetDefaultInterfaceAddress(ToNumber(Address), ToNumber(Mask)).Status();
  if (Failed(Item.Status)) {
    Item.Data = {};
  } else {
    ReapplyGateways();
  }
  return Item.Status;
}

// A new address comes with a new route table. The gateways that still fit the new mask go into it again, and the rest
// are forgotten, so that the item never names a gateway that is not in use.
void Ip4Config2::ReapplyGateways() {
  size_t Before = Gateways().size();
  if (Before == 0) return;
  uint32_t Mask = Service.DefaultInterface->Mask();
  auto Fitting = Vector<EFI_IPv4_ADDRESS>::From(Gateways());
  if (Fitting)
    Fitting->EraseIf([&](EFI_IPv4_ADDRESS Gateway) { return Mask != 0 && !CheckIpv4Unicast(ToNumber(Gateway), Mask); });
  if (!Fitting || !SetGateways(BytesOf(*Fitting))) Items[Ip4Config2DataTypeGateway].Store({});  // none, without memory
  if (Gateways().size() != Before) Items[Ip4Config2DataTypeGateway].SignalWatchers();
}

Result<> Ip4Config2::SetGateways(ByteView Data) {
  if (Data.size() % sizeof(EFI_IPv4_ADDRESS) != 0) return EFI_BAD_BUFFER_SIZE;
  if (CurrentPolicy != Ip4Config2PolicyStatic) return EFI_WRITE_PROTECTED;
  AddressList Wanted = AddressesIn(Data);
  uint32_t Mask = Service.DefaultInterface->Mask();
  for (size_t Index = 0; Index < Wanted.size(); ++Index) {
    if (Mask != 0 && !CheckIpv4Unicast(ToNumber(Wanted[Index]), Mask)) return EFI_INVALID_PARAMETER;
    if (Lists(Wanted.first(Index), Wanted[Index])) return EFI_INVALID_PARAMETER;
  }

  // All that can fail comes before the first change. An old route is gone already if the address has changed since.
  RouteTable& Routes = *Service.DefaultRoutes;
  auto Copy = TRY(Bytes::From(Data));
  TRY(Routes.Reserve(Wanted.size()));
  for (EFI_IPv4_ADDRESS Gateway : Gateways()) Ignore(Routes.RemoveRoute({.Gateway = ToNumber(Gateway)}));
  for (EFI_IPv4_ADDRESS Gateway : Wanted) Ignore(Routes.InsertRoute({.Gateway = ToNumber(Gateway)}));
  Items[Ip4Config2DataTypeGateway].Store(std::move(Copy));
  return {};
}

Result<> Ip4Config2::SetDnsServerList(ByteView Data) {
  if (Data.size() % sizeof(EFI_IPv4_ADDRESS) != 0) return EFI_BAD_BUFFER_SIZE;
  AddressList Wanted = AddressesIn(Data);
  bool Unchanged = !Wanted.empty() && Wanted.size() == DnsServers().size();
  for (EFI_IPv4_ADDRESS Server : Wanted) {
    if (!IsSingleAddress(ToNumber(Server))) return EFI_INVALID_PARAMETER;
    if (!Lists(DnsServers(), Server)) Unchanged = false;
  }
  if (Unchanged) return EFI_ABORTED;
  Items[Ip4Config2DataTypeDnsServer].Store(TRY(Bytes::From(Data)));
  return {};
}

Result<> Ip4Config2::GetData(EFI_IP4_CONFIG2_DATA_TYPE Type, size_t* Size, void* Data) {
  if (!Size || (*Size != 0 && !Data)) return EFI_INVALID_PARAMETER;
  if (Type >= Ip4Config2DataTypeMaximum) return EFI_NOT_FOUND;
  DriverSection Section;
  if (Type == Ip4Config2DataTypeInterfaceInfo) return GetInterfaceInfo(Size, Data);
  if (Type == Ip4Config2DataTypePolicy) return CopyToCaller(BytesOf(CurrentPolicy), Size, Data);
  TRY(Items[Type].Status);
  return CopyToCaller(Items[Type].Data, Size, Data);
}

Result<> Ip4Config2::GetInterfaceInfo(size_t* Size, void* Data) const {
  size_t RouteCount = Service.DefaultRoutes->CountRoutes();
  size_t Needed = sizeof Identity + RouteCount * sizeof(EFI_IP4_ROUTE_TABLE);
  if (std::exchange(*Size, Needed) < Needed) return EFI_BUFFER_TOO_SMALL;

  ByteSpan Answer = WritableBytesAt(Data, Needed);
  ByteSpan RouteSpace = Answer.subspan(sizeof Identity);
  EFI_IP4_CONFIG2_INTERFACE_INFO Info = Identity;
  Info.StationAddress = ToAddress(Service.DefaultInterface->Address());
  Info.SubnetMask = ToAddress(Service.DefaultInterface->Mask());
  Info.RouteTableSize = static_cast<uint32_t>(RouteCount);
  Info.RouteTable = reinterpret_cast<EFI_IP4_ROUTE_TABLE*>(RouteSpace.data());
  CopyBytes(Answer, BytesOf(Info));
  CopyBytes(RouteSpace, BytesOf(TRY(Service.DefaultRoutes->ListRoutes())));
  return {};
}

Result<> Ip4Config2::RegisterDataNotify(EFI_IP4_CONFIG2_DATA_TYPE Type, EFI_EVENT Watcher) {
  if (!Watcher) return EFI_INVALID_PARAMETER;
  if (Type >= Ip4Config2DataTypeMaximum) return EFI_UNSUPPORTED;
  DriverSection Section;
  if (Items[Type].Watchers.Contains(Watcher)) return EFI_ACCESS_DENIED;
  return Items[Type].Watchers.Append(Watcher);
}

Result<> Ip4Config2::UnregisterDataNotify(EFI_IP4_CONFIG2_DATA_TYPE Type, EFI_EVENT Watcher) {
  if (!Watcher) return EFI_INVALID_PARAMETER;
  if (Type >= Ip4Config2DataTypeMaximum) return EFI_NOT_FOUND;
  DriverSection Section;
  size_t Removed = Items[Type].Watchers.EraseIf([Watcher](EFI_EVENT Registered) { return Registered == Watcher; });
  return Removed != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}
