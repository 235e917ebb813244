// Numbers a device and installs its protocols.
#include "firmware/host/device_handle.h"

#include "firmware/host/device.h"

namespace {

// Gives a device a path made of its kind and a unit number, and installs its protocols on one
// handle. A constructor completes the path before publishing it, and further protocols then join
// the same handle through Publish. Failures are reported as violations.
DevicePath PathOfUnit(const EFI_GUID& Kind, BigEndian<uint16_t> Unit) {
  DevicePath Path;
  if (!Path.AppendNode(VENDOR_DEVICE_PATH{.Guid = Kind}, BytesOf(Unit))) Host::Violation("No memory for a device");
  return Path;
}

uint16_t FirstFreeUnit(const EFI_GUID& Kind) {
  for (uint16_t Unit = 0;; ++Unit) {
    DevicePath Path = PathOfUnit(Kind, Unit);
    auto Found = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path);
    // A match with something left over is only a parent of the path, so the unit itself is still
    // free.
    if (!Found || !Found->Rest.empty()) return Unit;
  }
}

}  // namespace

DeviceHandle::DeviceHandle(const EFI_GUID& Kind, std::optional<uint16_t> Unit)
    : DeviceHandle(PathOfUnit(Kind, Unit ? *Unit : FirstFreeUnit(Kind))) {}

DeviceHandle::DeviceHandle(DevicePath Location) : Path(std::move(Location)) {
  Publish<EFI_DEVICE_PATH_PROTOCOL>(Path.Raw());
}

DeviceHandle::DeviceHandle(const EFI_GUID& Kind, uint16_t Unit, DeviceNode Last) : Path(PathOfUnit(Kind, Unit)) {
  if (!Path.AppendNode(Last)) Host::Violation("No memory for a device");
  Publish<EFI_DEVICE_PATH_PROTOCOL>(Path.Raw());
}

void DeviceHandle::Publish(const EFI_GUID& Protocol, const void* Interface) {
  auto Installed = InstalledProtocol::Install(Handle, Protocol, Interface);
  if (!Installed) return Host::Violation("A device's protocol cannot be installed");
  // Kept for the next call, so that further protocols land on this handle and not on a new one.
  Handle = Installed->Handle();
  Protocols.push_back(std::move(*Installed));
}
