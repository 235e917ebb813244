#include "firmware/services/launcher/u_boot_drivers.h"

#include "firmware/services/launcher/u_boot_files.h"
#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/driver_model.h"

namespace {

using HandleList = Vector<EFI_HANDLE>;
using Opening = EFI_OPEN_PROTOCOL_INFORMATION_ENTRY;

constinit decltype(EFI_BOOT_SERVICES::UninstallProtocolInterface) OwnUninstall;

// One field of the openings on a controller that have an attribute; of all agents, or of one.
Result<HandleList> CollectOpenings(EFI_HANDLE Controller, uint32_t Attribute, EFI_HANDLE Agent,
                                   EFI_HANDLE Opening::* Field) {
  HandleList Found;
  for (const EFI_GUID* Protocol : TRY(ProtocolsOn(Controller)))
    for (const Opening& Each : TRY(OpenersOf(Controller, *Protocol)))
      if (Each.Attributes & Attribute && (!Agent || Each.AgentHandle == Agent) && !Found.Contains(Each.*Field))
        TRY(Found.Append(Each.*Field));
  return Found;
}

Result<HandleList> DriversOf(EFI_HANDLE Controller, EFI_HANDLE Only) {
  return CollectOpenings(Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, Only, &Opening::AgentHandle);
}

Result<HandleList> ChildrenOf(EFI_HANDLE Controller, EFI_HANDLE Driver) {
  return CollectOpenings(Controller, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, Driver, &Opening::ControllerHandle);
}

// The caller's drivers first.
Result<HandleList> RankDrivers(const EFI_HANDLE* Preferred) {
  HandleList Ranked;
  for (; Preferred && *Preferred; ++Preferred) TRY(Ranked.Append(*Preferred));
  for (EFI_HANDLE Driver : TRY(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL::Guid)))
    if (!Ranked.Contains(Driver)) TRY(Ranked.Append(Driver));
  return Ranked;
}

EFI_STATUS ConnectController(EFI_HANDLE Controller, const EFI_HANDLE* Preferred, const EFI_DEVICE_PATH_PROTOCOL* Rest,
                             bool Recursive) {
  TRY(ProtocolsOn(Controller));
  EFI_DRIVER_BINDING_PROTOCOL* Binding = nullptr;
  auto Supports = [&](EFI_HANDLE Driver) {
    Binding = OrEmpty(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Driver));
    return Binding && !Failed(Binding->Supported(Binding, Controller, Rest));
  };
  bool AnyStarted = false;
  for (HandleList Candidates = TRY(RankDrivers(Preferred)); EFI_HANDLE* Next = Candidates.FindIf(Supports);) {
    Candidates.Erase(Next - Candidates.data());
    AnyStarted |= !Failed(Binding->Start(Binding, Controller, Rest));
  }
  if (AnyStarted) RepairUBootVolumes();
  if (Recursive)
    for (EFI_HANDLE Child : TRY(ChildrenOf(Controller, nullptr))) ConnectController(Child, nullptr, nullptr, true);
  return AnyStarted || (Rest && Rest->Type == END_DEVICE_PATH_TYPE) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<> StopDriver(EFI_HANDLE Controller, EFI_HANDLE Driver, EFI_HANDLE Child) {
  auto IsManaged = [&] { return !OrEmpty(DriversOf(Controller, Driver)).empty(); };
  if (!IsManaged()) return {};
  auto* Binding = OrEmpty(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Driver));
  if (!Binding) return EFI_INVALID_PARAMETER;

  HandleList Children = TRY(ChildrenOf(Controller, Driver));
  size_t Staying = Children.EraseIf([&](EFI_HANDLE Each) { return Child && Each != Child; });
  if (Child && Children.empty()) return {};
  if (!Children.empty() && Failed(Binding->Stop(Binding, Controller, Children.size(), Children.data())))
    return EFI_DEVICE_ERROR;
  if (Staying != 0 || !IsManaged()) return {};
  return Failed(Binding->Stop(Binding, Controller, 0, nullptr)) ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS DisconnectController(EFI_HANDLE Controller, EFI_HANDLE Driver, EFI_HANDLE Child) {
  EFI_STATUS Outcome = EFI_SUCCESS;
  for (EFI_HANDLE Manager : TRY(DriversOf(Controller, Driver)))
    if (auto Stopped = StopDriver(Controller, Manager, Child); !Stopped) Outcome = Stopped.Status();
  return Outcome;
}

Result<> RemovePartitionsOf(EFI_HANDLE Disk) {
  DevicePathView DiskPath = TRY(DevicePathOf(Disk));
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL::Guid))) {
    if (Handle == Disk || !OrEmpty(DevicePathOf(Handle)).StartsWith(DiskPath)) continue;
    for (const EFI_GUID* Listed : TRY(ProtocolsOn(Handle))) {
      EFI_GUID Protocol = *Listed;  // the listed one goes with its protocol
      TRY(OwnUninstall(Handle, &Protocol, TRY(HandleProtocol(Handle, Protocol))));
    }
  }
  return {};
}

// U-Boot would stop the protocol's user by its own routine.
EFI_STATUS UninstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID* Protocol, void* Interface) {
  if (Protocol && OrEmpty(HandleProtocol(Handle, *Protocol)) == Interface)
    for (const Opening& Each : OrEmpty(OpenersOf(Handle, *Protocol)))
      if (Each.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER && !StopDriver(Handle, Each.AgentHandle, nullptr))
        return EFI_ACCESS_DENIED;
  TRY(OwnUninstall(Handle, Protocol, Interface));
  if (*Protocol == EFI_BLOCK_IO_PROTOCOL::Guid) Ignore(RemovePartitionsOf(Handle));
  return EFI_SUCCESS;
}

}  // namespace

void RepairUBootDriverModel() {
  BootServices->ConnectController = ConnectController;
  BootServices->DisconnectController = DisconnectController;
  OwnUninstall = std::exchange(BootServices->UninstallProtocolInterface, UninstallProtocolInterface);
}
