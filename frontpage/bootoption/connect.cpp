// Connecting controllers, with the DXE dispatcher's help where a driver is still missing.
#include "frontpage/bootoption/connect.h"

#include "frontpage/bootoption/consoles.h"
#include "platform/base/protocol.h"
#include "platform/uefi/dxe_services.h"
#include "platform/uefi/pci_io.h"

namespace {

// A dispatcher that always reports success, or a driver that always makes new handles, must not hang the machine.
constexpr int MaxRounds = 256;

EFI_TPL CurrentTpl() {
  EFI_TPL Current = BootServices->RaiseTPL(TPL_HIGH_LEVEL);
  BootServices->RestoreTPL(Current);
  return Current;
}

// Succeeds if a driver was started.
Result<> DispatchDrivers() {
  auto* Services = static_cast<DXE_SERVICES*>(FindConfigurationTable(DXE_SERVICES_TABLE_GUID));
  if (!Services || CurrentTpl() != TPL_APPLICATION) return EFI_NOT_FOUND;
  return Services->Dispatch();
}

bool IsUsbHostController(EFI_HANDLE Handle) {
  constexpr uint32_t ClassCodeOffset = 9;
  constexpr uint8_t SerialBusClass = 0x0C, UsbSubClass = 0x03;
  struct {
    uint8_t Interface, SubClass, BaseClass;
  } Code{};
  auto* Function = OrEmpty(HandleProtocol<EFI_PCI_IO_PROTOCOL>(Handle));
  return Function && !Failed(Function->Pci.Read(Function, EfiPciIoWidthUint8, ClassCodeOffset, sizeof Code, &Code)) &&
         Code.BaseClass == SerialBusClass && Code.SubClass == UsbSubClass;
}

}  // namespace

Result<EFI_HANDLE> ConnectAlongDevicePath(DevicePathView Path) {
  EFI_HANDLE Previous = nullptr;
  for (int Round = 0; Round < MaxRounds; ++Round) {
    auto [Handle, Rest] = TRY(LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path));
    if (Handle == std::exchange(Previous, Handle)) TRY(DispatchDrivers());
    EFI_STATUS Status = BootServices->ConnectController(Handle, nullptr, Rest.Raw(), false);
    if (Status != EFI_NOT_FOUND) TRY(Status);
    if (Rest.empty()) return Handle;
  }
  return EFI_NOT_FOUND;
}

bool IsUsbShortForm(DeviceNode Node) { return Node.Is<USB_CLASS_DEVICE_PATH>() || Node.Is<USB_WWID_DEVICE_PATH>(); }

Result<> ConnectUsbControllersForPath(DevicePathView Path) {
  if (!IsUsbShortForm(*Path.begin())) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_PCI_IO_PROTOCOL::Guid)))
    if (IsUsbHostController(Handle) && !Failed(BootServices->ConnectController(Handle, nullptr, Path.Raw(), false)))
      Status = EFI_SUCCESS;
  return Status;
}

void ConnectAllControllers() {
  Ignore(ConnectConsoleVariables());
  for (int Round = 0; Round < MaxRounds; ++Round) {
    for (EFI_HANDLE Handle : OrEmpty(ListAllHandles())) ConnectRecursively(Handle);
    if (!DispatchDrivers()) break;
  }
  Ignore(ConnectConsoleVariables());
}

void ConnectRecursively(EFI_HANDLE Controller) { BootServices->ConnectController(Controller, nullptr, nullptr, true); }
