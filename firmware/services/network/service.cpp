// Making and destroying a service binding's children.
#include "firmware/services/network/service.h"

#include "platform/base/event.h"

// Publishes a service binding on a controller and owns the children made through it. CreateChild
// installs a child's protocol and opens the binding in the child's name, which records the child
// with the firmware. DestroyChild takes both back, and Uninstall does so for every child before it
// withdraws the binding.
Service::Service(const EFI_GUID& BindingGuid, const EFI_GUID& ChildGuid)
    : EFI_SERVICE_BINDING_PROTOCOL{Thunk<&Service::CreateChild>, Thunk<&Service::DestroyChild>},
      BindingGuid(BindingGuid),
      ChildGuid(ChildGuid) {}

Result<> Service::Install(EFI_HANDLE OnController, EFI_HANDLE AsAgent) {
  Controller = OnController;
  Agent = AsAgent;
  Installed =
      TRY(InstalledProtocol::Install(Controller, BindingGuid, static_cast<EFI_SERVICE_BINDING_PROTOCOL*>(this)));
  return {};
}

Result<> Service::Uninstall() {
  while (ServedChild* Child = Children.Last()) {
    // DestroyChild reports success for a child that is already leaving but does not remove it, so
    // without this test the loop would not end.
    if (Child->IsLeaving) return EFI_ACCESS_DENIED;
    TRY(DestroyChild(Child->Handle()));
  }
  return Installed.Uninstall();
}

Result<> Service::CreateChild(EFI_HANDLE* Handle) {
  if (!Handle) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  auto [Child, Interface] = TRY(MakeChild());
  TRY(Child->Prepare());
  Child->Installed = TRY(InstalledProtocol::Install(*Handle, ChildGuid, Interface));
  Child->OwnHandle = Child->Installed.Handle();
  TRY(MarkAsChild(Child->Handle()));
  *Handle = Children.Append(std::move(Child)).Handle();
  return {};
}

Result<> Service::DestroyChild(EFI_HANDLE Handle) {
  if (!Handle) return EFI_INVALID_PARAMETER;
  ServedChild* Child = FindChild(Handle);
  if (!Child) return EFI_UNSUPPORTED;
  // Uninstalling stops the child's user, which then asks for the same.
  if (std::exchange(Child->IsLeaving, true)) return {};

  BootServices->CloseProtocol(Controller, &BindingGuid, Agent, Handle);
  if (auto Outcome = Child->Installed.Uninstall(); !Outcome) {
    // The child could not be withdrawn and lives on. Clearing the flag lets a later call try
    // again, and the record closed above is opened anew.
    Child->IsLeaving = false;
    Ignore(MarkAsChild(Handle));
    return Outcome;
  }
  RaisedTpl Lock{TPL_CALLBACK};
  Children.Remove(*Child);
  return {};
}

ServedChild* Service::FindChild(EFI_HANDLE Handle) const {
  return Children.FindIf([&](const ServedChild& Child) { return Child.Handle() == Handle; });
}

Result<> Service::MarkAsChild(EFI_HANDLE Handle) const {
  void* Interface = nullptr;
  return BootServices->OpenProtocol(Controller, &BindingGuid, &Interface, Agent, Handle,
                                    EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
}
