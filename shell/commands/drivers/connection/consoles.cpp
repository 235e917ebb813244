// Connects the devices of the console variables, each along its path or through the USB host controllers.
#include "shell/commands/drivers/connection/consoles.h"

#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/pci_io.h"
#include "platform/uefi/pci_root_bridge.h"

namespace {

constexpr StringView ConsoleVariables[] = {u"ConInDev", u"ConOutDev", u"ErrOutDev", u"ErrOut", u"ConIn", u"ConOut"};

struct PCI_CLASS_CODE {
  static constexpr uint32_t Offset = 9;
  static constexpr uint8_t SerialBus = 0x0C;
  static constexpr uint8_t Usb = 0x03;

  uint8_t Interface;
  uint8_t SubClass;
  uint8_t BaseClass;
};

bool Connect(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL* Rest) {
  return !Failed(BootServices->ConnectController(Controller, nullptr, Rest, /*Recursive=*/false));
}

bool IsUsbHostController(EFI_HANDLE Handle) {
  auto* Function = OrEmpty(HandleProtocol<EFI_PCI_IO_PROTOCOL>(Handle));
  PCI_CLASS_CODE Class{};
  if (!Function || Failed(Function->Pci.Read(Function, EfiPciIoWidthUint8, Class.Offset, sizeof Class, &Class)))
    return false;
  return Class.BaseClass == Class.SerialBus && Class.SubClass == Class.Usb;
}

// Such a path says what the device is, not where it is plugged in.
bool IsUsbShortForm(DevicePathView Path) {
  auto First = Path.FirstNode();
  return First && (First->Is<USB_CLASS_DEVICE_PATH>() || First->Is<USB_WWID_DEVICE_PATH>());
}

Result<bool> ConnectThroughUsbHosts(DevicePathView Path) {
  auto Bridges = TRY(HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL::Guid));
  if (Bridges.empty()) return EFI_NOT_FOUND;
  for (EFI_HANDLE Bridge : Bridges) Connect(Bridge, nullptr);

  bool Connected = false;
  for (EFI_HANDLE Function : TRY(HandlesWith(EFI_PCI_IO_PROTOCOL::Guid)))
    Connected |= IsUsbHostController(Function) && Connect(Function, Path.Raw());
  return Connected;
}

bool ConnectAlongPath(DevicePathView Path) {
  for (EFI_HANDLE Previous = nullptr;;) {
    auto Reached = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, Path);
    if (!Reached || Reached->Handle == Previous || !Connect(Reached->Handle, Reached->Rest.Raw())) return false;
    if (Reached->Rest.empty()) return true;
    Previous = Reached->Handle;
  }
}

Result<> ConnectConsoleVariableDevices(StringView Variable) {
  auto Stored = TRY(ReadVariable(Variable));
  auto Devices = DevicePathView::Parse(Stored);
  if (!Devices) return EFI_UNSUPPORTED;
  bool Connected = false;
  for (const DevicePath& Device : TRY(SplitInstances(*Devices)))
    Connected |= IsUsbShortForm(Device) ? TRY(ConnectThroughUsbHosts(Device)) : ConnectAlongPath(Device);
  return Connected ? EFI_SUCCESS : EFI_NOT_FOUND;
}

}  // namespace

bool ConnectConsoles() {
  bool Complete = true;
  for (StringView Variable : ConsoleVariables) Complete &= ConnectConsoleVariableDevices(Variable).has_value();
  return Complete;
}
