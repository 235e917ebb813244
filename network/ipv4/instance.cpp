// An instance's life and configuration: its handle, address, groups and routes.
#include "network/ipv4/instance.h"

#include "network/ipv4/icmp.h"
#include "network/ipv4/service.h"

Ip4Instance::Ip4Instance(Ip4Service& Service)
    : EFI_IP4_PROTOCOL{.GetModeData = Thunk<&Ip4Instance::GetModeData>,
                       .Configure = Thunk<&Ip4Instance::Configure>,
                       .Groups = Thunk<&Ip4Instance::JoinOrLeaveGroup>,
                       .Routes = Thunk<&Ip4Instance::Routes>,
                       .Transmit = Thunk<&Ip4Instance::Transmit>,
                       .Receive = Thunk<&Ip4Instance::Receive>,
                       .Cancel = Thunk<&Ip4Instance::Cancel>,
                       .Poll = Thunk<&Ip4Instance::Poll>},
      Service(Service) {}

Result<> Ip4Instance::Publish(EFI_HANDLE Child) {
  Installed = TRY(InstalledProtocol::Install<EFI_IP4_PROTOCOL>(Child, this));
  ChildHandle = Installed.Handle();
  return OpenMnp();
}

Result<> Ip4Instance::OpenMnp() {
  MnpUse = TRY(decltype(MnpUse)::Open(Service.Link.Handle(), ChildHandle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

Result<> Ip4Instance::OpenArpOf(const Ip4Interface& Used) {
  ArpUse.Close();
  if (!Used.ArpHandle() || BeingDestroyed) return {};
  ArpUse = TRY(decltype(ArpUse)::Open(Used.ArpHandle(), ChildHandle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  return {};
}

Result<> Ip4Instance::Withdraw() {
  BeingDestroyed = true;
  MnpUse.Close();
  ArpUse.Close();
  Finally Restore{[this] {
    BeingDestroyed = false;
    Ignore(Installed ? OpenMnp() : Publish(ChildHandle));
    if (Interface) Ignore(OpenArpOf(*Interface));
  }};

  // Outside a section: this stops the driver above, which may still want to exchange packets.
  TRY(Installed.Uninstall());
  TRY(Configure(nullptr));
  Restore.Dismiss();
  return {};
}

Result<> Ip4Instance::CheckHasAddress() const {
  if (!IsConfigured()) return EFI_NOT_STARTED;
  return Interface->IsConfigured() ? EFI_SUCCESS : EFI_NO_MAPPING;
}

Result<> Ip4Instance::GetModeData(EFI_IP4_MODE_DATA* Mode, EFI_MANAGED_NETWORK_CONFIG_DATA* MnpSettings,
                                  EFI_SIMPLE_NETWORK_MODE* CardMode) {
  DriverSection Section;
  if (Mode) TRY(DescribeMode(*Mode));
  auto* Mnp = Service.Link.Protocol();
  return Mnp->GetModeData(Mnp, MnpSettings, CardMode);
}

Result<> Ip4Instance::DescribeMode(EFI_IP4_MODE_DATA& Mode) {
  Mode = {.IsStarted = IsConfigured(),
          .MaxPacketSize = Service.MaxPacketSize(),
          .ConfigData = Settings,
          .GroupCount = static_cast<uint32_t>(JoinedGroups.size()),
          .GroupTable = JoinedGroups.empty() ? nullptr : JoinedGroups.data(),
          .IcmpTypeCount = static_cast<uint32_t>(SupportedIcmpTypes().size()),
          .IcmpTypeList = SupportedIcmpTypes().data()};
  if (!IsConfigured()) return {};

  Mode.ConfigData.StationAddress = ToAddress(Interface->Address());
  Mode.ConfigData.SubnetMask = ToAddress(Interface->Mask());
  Mode.IsConfigured = Interface->IsConfigured();
  ListedRoutes = TRY(Table->ListRoutes());
  Mode.RouteCount = static_cast<uint32_t>(ListedRoutes.size());
  Mode.RouteTable = ListedRoutes.data();
  return {};
}

Result<> Ip4Instance::Configure(const EFI_IP4_CONFIG_DATA* Wanted) {
  DriverSection Section;
  Finally Recount{[this] { Service.UpdatePromiscuous(); }};
  if (!Wanted) return TearDownIpInstance();
  if (!Wanted->UseDefaultAddress &&
      !CheckStationAddress(ToNumber(Wanted->StationAddress), ToNumber(Wanted->SubnetMask)))
    return EFI_INVALID_PARAMETER;
  return IsConfigured() ? Reconfigure(*Wanted) : Attach(*Wanted);
}

Result<> Ip4Instance::Reconfigure(const EFI_IP4_CONFIG_DATA& Wanted) {
  bool SameAddress = Wanted.StationAddress == Settings.StationAddress && Wanted.SubnetMask == Settings.SubnetMask;
  if (Wanted.UseDefaultAddress != Settings.UseDefaultAddress) return EFI_ALREADY_STARTED;
  if (!Wanted.UseDefaultAddress && !SameAddress) return EFI_ALREADY_STARTED;
  TRY(CheckHasAddress());
  TRY(CancelInstanceTokens());
  Settings = Wanted;
  return {};
}

Result<> Ip4Instance::Attach(const EFI_IP4_CONFIG_DATA& Wanted) {
  Shared<Ip4Interface> Used;
  Shared<RouteTable> NewTable;
  if (Wanted.UseDefaultAddress) {
    TRY(Service.Config.EnsureDefaultAddress());
    NewTable = TRY(Make<RouteTable>(Service.DefaultRoutes));
    Used = Service.DefaultInterface;
  } else {
    uint32_t Address = ToNumber(Wanted.StationAddress);
    uint32_t Mask = ToNumber(Wanted.SubnetMask);
    NewTable = TRY(Make<RouteTable>());
    TRY(NewTable->InsertRoute({Address, Mask}));
    Used = TRY(Service.ObtainInterface(Address, Mask));
  }
  TRY(OpenArpOf(*Used));
  Interface = std::move(Used);
  Table = std::move(NewTable);
  Settings = Wanted;
  return CheckHasAddress();
}

Result<> Ip4Instance::TearDownIpInstance() {
  TRY(CancelInstanceTokens());
  TRY(LeaveAllGroups());
  while (auto* Queued = ReceivedPackets.First()) Dequeue(*Queued);
  ArpUse.Close();
  Interface = {};
  Table = {};
  ListedRoutes = {};
  return {};
}

Result<> Ip4Instance::JoinOrLeaveGroup(bool Join, const EFI_IPv4_ADDRESS* Group) {
  if (Group ? !IsMulticast(ToNumber(*Group)) : Join) return EFI_INVALID_PARAMETER;
  DriverSection Section;
  TRY(CheckHasAddress());
  if (!Group) return LeaveAllGroups();
  return Join ? JoinGroup(*Group) : LeaveGroup(*Group);
}

Result<> Ip4Instance::JoinGroup(EFI_IPv4_ADDRESS Group) {
  if (JoinedGroups.Contains(Group)) return EFI_ALREADY_STARTED;
  TRY(JoinedGroups.Reserve(JoinedGroups.size() + 1));
  TRY(Service.Groups.Join(ToNumber(Group)));
  return JoinedGroups.Append(Group);
}

Result<> Ip4Instance::LeaveGroup(EFI_IPv4_ADDRESS Group) {
  if (!JoinedGroups.Contains(Group)) return EFI_NOT_FOUND;
  TRY(Service.Groups.Leave(ToNumber(Group)));
  JoinedGroups.EraseIf([Group](EFI_IPv4_ADDRESS Joined) { return Joined == Group; });
  return {};
}

Result<> Ip4Instance::LeaveAllGroups() {
  while (!JoinedGroups.empty()) TRY(LeaveGroup(JoinedGroups.back()));
  return {};
}

Result<> Ip4Instance::Routes(bool Delete, const EFI_IPv4_ADDRESS* Subnet, const EFI_IPv4_ADDRESS* Mask,
                             const EFI_IPv4_ADDRESS* Gateway) {
  if (!Subnet || !Mask || !Gateway) return EFI_INVALID_PARAMETER;
  DriverSection Section;
  TRY(CheckHasAddress());
  IP4_ROUTE_ENTRY Route{ToNumber(*Subnet), ToNumber(*Mask), ToNumber(*Gateway)};
  if (!CountMaskBits(Route.Mask)) return EFI_INVALID_PARAMETER;
  if (Route.Gateway != 0 && !Interface->CanBeGateway(Route.Gateway)) return EFI_INVALID_PARAMETER;
  return Delete ? Table->RemoveRoute(Route) : Table->InsertRoute(Route);
}

Result<> Ip4Instance::Cancel(EFI_IP4_COMPLETION_TOKEN* Token) {
  DriverSection Section;
  TRY(CheckHasAddress());
  return Token ? CancelToken(*Token) : CancelInstanceTokens();
}

Result<> Ip4Instance::CancelToken(EFI_IP4_COMPLETION_TOKEN& Token) {
  if (auto* Datagram = Transmissions.FindIf([&](const auto& Pending) { return Pending.Token == &Token; })) {
    Datagram->CancelQueuedFrames(EFI_ABORTED);
    return {};
  }
  if (ReceiveTokens.EraseIf([&](const auto* Pending) { return Pending == &Token; }) == 0) return EFI_NOT_FOUND;
  Token.Status = EFI_ABORTED;
  Token.Packet.RxData = nullptr;
  SignalUser(Token.Event);
  return {};
}

Result<> Ip4Instance::CancelInstanceTokens() {
  // From the start each time: cancelling may run a user's deferred call, which may change the list.
  while (auto* Datagram = Transmissions.FindIf([](const auto& Pending) { return Pending.FindUncancelledFrame(); }))
    Datagram->CancelQueuedFrames(EFI_ABORTED);
  while (!ReceiveTokens.empty()) Ignore(CancelToken(*ReceiveTokens.front()));
  return Transmissions.empty() ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

Result<> Ip4Instance::Poll() {
  if (!IsConfigured()) return EFI_NOT_STARTED;
  auto* Mnp = Service.Link.Protocol();
  return Mnp->Poll(Mnp);
}
