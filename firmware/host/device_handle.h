// The handle of one of the hosted machine's devices, with its device path and its protocols.
#pragma once

#include <optional>
#include <vector>

#include "platform/base/device_path.h"
#include "platform/base/protocol.h"

// The machine cannot run without its devices, so a failure here is a violation.
class DeviceHandle {
 public:
  // For a service, which has no path.
  DeviceHandle() = default;

  // The path is one vendor node. Those of a kind sort by their unit as text, which is how the Shell numbers them.
  // Without a unit, it is the first that is free.
  explicit DeviceHandle(const EFI_GUID& Kind, std::optional<uint16_t> Unit = {});

  // The same with a node behind it, as a network card has its address.
  DeviceHandle(const EFI_GUID& Kind, uint16_t Unit, DeviceNode Last);

  // For a device on a bus, which says what its path is.
  explicit DeviceHandle(DevicePath Location);

  template <class T>
  void Publish(const std::type_identity_t<T>* Interface) {
    Publish(T::Guid, Interface);
  }

  EFI_HANDLE Get() const { return Handle; }

 private:
  void Publish(const EFI_GUID& Protocol, const void* Interface);

  EFI_HANDLE Handle = nullptr;
  DevicePath Path;
  std::vector<InstalledProtocol> Protocols;
};
