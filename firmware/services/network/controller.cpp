// A card's interfaces, and its VLAN configuration protocol.
#include "firmware/services/network/controller.h"

NetworkController::NetworkController(EFI_HANDLE Handle, EFI_HANDLE Agent)
    : EFI_VLAN_CONFIG_PROTOCOL{Thunk<&NetworkController::Set>, Thunk<&NetworkController::Find>,
                               Thunk<&NetworkController::Remove>},
      Handle(Handle),
      Agent(Agent) {}

Result<> NetworkController::Start() {
  RaisedTpl Lock{TPL_CALLBACK};
  SimpleNetwork = TRY(decltype(SimpleNetwork)::Open(Handle, Handle, EFI_OPEN_PROTOCOL_BY_DRIVER, Agent));
  TRY(Card.Start(*SimpleNetwork.Get(), OrEmpty(HandleProtocol<EFI_ADAPTER_INFORMATION_PROTOCOL>(Handle))));
  Vlans = TRY(LoadVlans(Card.Address()));
  TRY(ObtainInterface(0));
  TRY(StartVlans());
  VlanConfig = TRY(InstalledProtocol::Install<EFI_VLAN_CONFIG_PROTOCOL>(Handle, this));
  return {};
}

Result<> NetworkController::Stop() {
  TRY(VlanConfig.Uninstall());
  while (INTERFACE* Last = Interfaces.Last()) TRY(RemoveInterface(*Last));
  return {};
}

Result<> NetworkController::StopChild(EFI_HANDLE Child) {
  for (INTERFACE& Interface : Interfaces) {
    if (Interface.InstalledPath.Handle() == Child) return RemoveInterface(Interface);
    for (Service* Offered : Interface.Services())
      if (Offered->FindChild(Child)) return Offered->DestroyChild(Child);
  }
  return {};
}

bool NetworkController::HasStoppedVlans() const {
  return Vlans.FindIf([&](EFI_VLAN_FIND_DATA Vlan) { return !FindInterface(Vlan.VlanId); });
}

Result<> NetworkController::StartVlans() {
  for (EFI_VLAN_FIND_DATA Vlan : Vlans) TRY(ObtainInterface(Vlan.VlanId))->Network.Vlan = Vlan;
  return {};
}

Result<> NetworkController::Set(uint16_t VlanId, uint8_t Priority) {
  if (VlanId > MaxVlanId || Priority > MaxVlanPriority) return EFI_INVALID_PARAMETER;
  auto Changed = TRY(VlanTable::From(Vlans));
  if (!FindVlan(Changed, VlanId)) TRY(Changed.Append({VlanId, 0}));
  FindVlan(Changed, VlanId)->Priority = Priority;

  bool IsNew = !FindInterface(VlanId);
  INTERFACE& Interface = *TRY(ObtainInterface(VlanId));
  if (auto Stored = StoreVlans(Card.Address(), Changed); !Stored) {
    if (IsNew) Ignore(RemoveInterface(Interface));
    return Stored;
  }
  Interface.Network.Vlan.Priority = Priority;
  Vlans = std::move(Changed);
  return {};
}

Result<> NetworkController::Find(const uint16_t* VlanId, uint16_t* Count, EFI_VLAN_FIND_DATA** Entries) const {
  if (!Count || !Entries || (VlanId && *VlanId > MaxVlanId)) return EFI_INVALID_PARAMETER;
  *Count = 0;
  *Entries = nullptr;
  auto Found = TRY(VlanTable::From(Vlans));
  if (VlanId) Found.EraseIf([&](EFI_VLAN_FIND_DATA Vlan) { return Vlan.VlanId != *VlanId; });
  if (Found.empty()) return EFI_NOT_FOUND;
  *Count = static_cast<uint16_t>(Found.size());
  *Entries = Found.Release();
  return {};
}

Result<> NetworkController::Remove(uint16_t VlanId) {
  if (VlanId > MaxVlanId) return EFI_INVALID_PARAMETER;
  auto Changed = TRY(VlanTable::From(Vlans));
  if (!Changed.EraseIf([&](EFI_VLAN_FIND_DATA Vlan) { return Vlan.VlanId == VlanId; })) return EFI_NOT_FOUND;
  TRY(StoreVlans(Card.Address(), Changed));
  Vlans = std::move(Changed);

  INTERFACE* Interface = FindInterface(VlanId);
  if (!Interface) return {};
  if (VlanId != 0) return RemoveInterface(*Interface);
  Interface->Network.Vlan.Priority = 0;
  return {};
}

NetworkController::INTERFACE* NetworkController::FindInterface(uint16_t VlanId) const {
  return Interfaces.FindIf([&](const INTERFACE& Each) { return Each.Network.Vlan.VlanId == VlanId; });
}

Result<NetworkController::INTERFACE*> NetworkController::ObtainInterface(uint16_t VlanId) {
  if (INTERFACE* Existing = FindInterface(VlanId)) return Existing;
  // Nobody hears of the interface, or makes a child of it, until it is whole.
  RaisedTpl Lock{TPL_CALLBACK};
  INTERFACE& Added = Interfaces.Append(TRY(Make<INTERFACE>(Card, VlanId)));
  Finally Undo{[&] { return RemoveInterface(Added); }};
  TRY(Publish(Added));
  Undo.Dismiss();
  return &Added;
}

Result<> NetworkController::Publish(INTERFACE& Interface) const {
  EFI_HANDLE Own = Handle;
  if (uint16_t VlanId = Interface.Network.Vlan.VlanId) {
    Interface.Path = TRY(DevicePath::From(TRY(DevicePathOf(Handle))));
    TRY(Interface.Path.AppendNode(VLAN_DEVICE_PATH{.VlanId = VlanId}));
    Interface.InstalledPath = TRY(InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Interface.Path.Raw()));
    Own = Interface.InstalledPath.Handle();
    Interface.Parent = TRY(decltype(Interface.Parent)::Open(Handle, Own, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, Agent));
  }
  for (Service* Offered : Interface.Services()) TRY(Offered->Install(Own, Agent));
  return {};
}

Result<> NetworkController::RemoveInterface(INTERFACE& Interface) {
  for (Service* Offered : Interface.Services()) TRY(Offered->Uninstall());
  Interface.Parent.Close();
  TRY(Interface.InstalledPath.Uninstall());
  RaisedTpl Lock{TPL_CALLBACK};
  Interfaces.Remove(Interface);
  return {};
}
