// The children that a driver has another driver's service binding make for it.
#pragma once

#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"

Result<EFI_HANDLE> AddServiceChild(EFI_HANDLE Controller, const EFI_GUID& Binding);
Result<> RemoveServiceChild(EFI_HANDLE Controller, const EFI_GUID& Binding, EFI_HANDLE Child);

// The controller for which a driver has a protocol open on a child; EFI_NOT_FOUND if none has.
Result<EFI_HANDLE> FindControllerOfChild(EFI_HANDLE Child, const EFI_GUID& Protocol);

// A child with its protocol open; closes the one and destroys the other.
template <class Binding, class Protocol>
class ServiceChild {
 public:
  constexpr ServiceChild() = default;
  ServiceChild(ServiceChild&&) = default;
  ~ServiceChild() { Destroy(); }

  ServiceChild& operator=(ServiceChild&& Other) {
    Destroy();
    Controller = Other.Controller;
    Opened = std::move(Other.Opened);
    return *this;
  }

  // While it is open BY_DRIVER, our Stop is called with the child's handle before the child goes away.
  static Result<ServiceChild> Create(EFI_HANDLE Controller, uint32_t Attributes = EFI_OPEN_PROTOCOL_BY_DRIVER) {
    EFI_HANDLE Handle = TRY(AddServiceChild(Controller, Binding::Guid));
    Finally Undo{[&] { return RemoveServiceChild(Controller, Binding::Guid, Handle); }};
    ServiceChild Child;
    Child.Controller = Controller;
    Child.Opened = TRY(OpenedProtocol<Protocol>::Open(Handle, Controller, Attributes));
    Undo.Dismiss();
    return Child;
  }

  void Destroy() {
    EFI_HANDLE Child = Handle();
    Opened.Close();
    if (Child) Ignore(RemoveServiceChild(Controller, Binding::Guid, Child));
  }

  Protocol* Get() const { return Opened.Get(); }
  Protocol* operator->() const { return Get(); }
  EFI_HANDLE Handle() const { return Opened.Handle(); }
  explicit operator bool() const { return Handle() != nullptr; }

 private:
  EFI_HANDLE Controller = nullptr;
  OpenedProtocol<Protocol> Opened;
};
