// Making, destroying and tracing the children of service bindings.
#include "network/common/service_child.h"

namespace {

Result<EFI_SERVICE_BINDING_PROTOCOL*> FindServiceBinding(EFI_HANDLE Controller, const EFI_GUID& Binding) {
  return static_cast<EFI_SERVICE_BINDING_PROTOCOL*>(TRY(HandleProtocol(Controller, Binding)));
}

}  // namespace

Result<EFI_HANDLE> AddServiceChild(EFI_HANDLE Controller, const EFI_GUID& Binding) {
  auto* Service = TRY(FindServiceBinding(Controller, Binding));
  EFI_HANDLE Child = nullptr;
  TRY(Service->CreateChild(Service, &Child));
  return Child;
}

Result<> RemoveServiceChild(EFI_HANDLE Controller, const EFI_GUID& Binding, EFI_HANDLE Child) {
  auto* Service = TRY(FindServiceBinding(Controller, Binding));
  return Service->DestroyChild(Service, Child);
}

Result<EFI_HANDLE> FindControllerOfChild(EFI_HANDLE Child, const EFI_GUID& Protocol) {
  if (!HasProtocol(Child, Protocol)) return EFI_NOT_FOUND;
  for (const auto& Opener : TRY(OpenersOf(Child, Protocol)))
    if (Opener.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) return Opener.ControllerHandle;
  return EFI_NOT_FOUND;
}
