// A service binding and the children that it makes (UEFI 2.10, 11.6).
#pragma once

#include "platform/base/list.h"
#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"

// Is destroyed at TPL_CALLBACK, once its users have let go.
class ServedChild : public ListNode<ServedChild> {
 public:
  virtual ~ServedChild() = default;

  // What a constructor cannot do, as it may fail.
  virtual Result<> Prepare() { return {}; }

  EFI_HANDLE Handle() const { return OwnHandle; }

 private:
  friend class Service;

  EFI_HANDLE OwnHandle = nullptr;
  InstalledProtocol Installed;
  bool IsLeaving = false;
};

class Service : public EFI_SERVICE_BINDING_PROTOCOL {
 public:
  Result<> Install(EFI_HANDLE Controller, EFI_HANDLE Agent);

  // Destroys the children first, which stops the drivers that use them.
  Result<> Uninstall();

  Result<> DestroyChild(EFI_HANDLE Handle);
  ServedChild* FindChild(EFI_HANDLE Handle) const;
  const List<ServedChild, ServedChild>& AllChildren() const { return Children; }

 protected:
  struct NEW_CHILD {
    Owned<ServedChild> Child;
    void* Interface;
  };

  Service(const EFI_GUID& BindingGuid, const EFI_GUID& ChildGuid);
  ~Service() = default;

 private:
  virtual Result<NEW_CHILD> MakeChild() = 0;
  Result<> CreateChild(EFI_HANDLE* Handle);
  Result<> MarkAsChild(EFI_HANDLE Handle) const;

  const EFI_GUID& BindingGuid;
  const EFI_GUID& ChildGuid;
  EFI_HANDLE Controller = nullptr;
  EFI_HANDLE Agent = nullptr;
  InstalledProtocol Installed;
  OwningList<ServedChild, ServedChild> Children;
};

// The service whose children are of one class, which implements the protocol and is constructed from the parent.
template <class Binding, class Protocol, class Child, class Parent>
class ServiceOf final : public Service {
 public:
  explicit ServiceOf(Parent& Owner) : Service(Binding::Guid, Protocol::Guid), Owner(Owner) {}

 private:
  Result<NEW_CHILD> MakeChild() override {
    auto Made = TRY(Make<Child>(Owner));
    Protocol* Interface = Made.Get();
    return NEW_CHILD{std::move(Made), Interface};
  }

  Parent& Owner;
};
