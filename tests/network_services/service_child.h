// Making the children of a network service from a test.
#pragma once

#include "platform/base/event.h"
#include "platform/base/protocol.h"

template <class Binding, class Protocol>
class ChildOf {
 public:
  explicit ChildOf(EFI_HANDLE Controller) : Controller(Controller) {
    auto* Service = OrEmpty(HandleProtocol<Binding>(Controller));
    if (Service && !Failed(Service->CreateChild(Service, &Handle)))
      Interface = HandleProtocol<Protocol>(Handle).value();
  }
  ChildOf(const ChildOf&) = delete;
  ~ChildOf() { Destroy(); }

  // For a derived class whose events the child may still signal.
  void Destroy() {
    auto* Service = OrEmpty(HandleProtocol<Binding>(Controller));
    if (Service && Handle) Service->DestroyChild(Service, std::exchange(Handle, nullptr));
  }

  Protocol* operator->() const { return Interface; }
  operator Protocol*() const { return Interface; }

  EFI_HANDLE Handle = nullptr;

 private:
  EFI_HANDLE Controller;
  Protocol* Interface = nullptr;
};
