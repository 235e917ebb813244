// Names the combinations of relations that the commands ask for.
#include "shell/commands/drivers/relations.h"

#include "platform/base/protocol.h"
#include "platform/uefi/driver_maintenance.h"
#include "platform/uefi/driver_model.h"
#include "shell/lib/tolerate.h"

Result<HandleList> DriversOf(EFI_HANDLE Controller) {
  return SelectRelatedHandles(nullptr, Controller, Relation::DriverBinding | Relation::DeviceDriver);
}

Result<HandleList> ParentsOf(EFI_HANDLE Controller) {
  return SelectRelatedHandles(nullptr, Controller, Relation::Parent);
}

Result<HandleList> ChildrenOf(EFI_HANDLE Controller) { return Tolerate(CollectChildControllers(Controller)); }

Result<HandleList> ControllersOf(EFI_HANDLE Driver) {
  return SelectRelatedHandles(Driver, nullptr, Relation::Device | Relation::Controller);
}

Result<HandleList> ChildrenMadeBy(EFI_HANDLE Driver, EFI_HANDLE Controller) {
  return SelectRelatedHandles(Driver, Controller, Relation::Device | Relation::Child);
}

Result<size_t> CountChildrenMadeBy(EFI_HANDLE Driver, std::span<const EFI_HANDLE> Controllers) {
  size_t Count = 0;
  for (EFI_HANDLE Controller : Controllers) Count += TRY(ChildrenMadeBy(Driver, Controller)).size();
  return Count;
}

bool IsDriver(EFI_HANDLE Handle) { return Handle && HasProtocol(Handle, EFI_DRIVER_BINDING_PROTOCOL::Guid); }

bool HasDiagnostics(EFI_HANDLE Driver) {
  return HasProtocol(Driver, EFI_DRIVER_DIAGNOSTICS2_PROTOCOL::Guid) ||
         HasProtocol(Driver, EFI_DRIVER_DIAGNOSTICS_PROTOCOL::Guid);
}

Result<TARGET_INDEXES> IndexesOf(const DRIVER_TARGET& Target) {
  return TARGET_INDEXES{TRY(GetIndexOfHandle(Target.Driver)), TRY(GetIndexOfHandle(Target.Controller)),
                        TRY(GetIndexOfHandle(Target.Child))};
}
