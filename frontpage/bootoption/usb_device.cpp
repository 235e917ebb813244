// The short forms of USB device paths (UEFI 2.10, 10.3.4.5 and 10.3.4.8).
#include "frontpage/bootoption/usb_device.h"

namespace {

struct DESCRIPTORS {
  EFI_USB_DEVICE_DESCRIPTOR Device;
  EFI_USB_INTERFACE_DESCRIPTOR Interface;
};

// All ones stands for any value.
template <class Number>
bool Fits(Number Wanted, Number Actual) {
  return Wanted == Actual || Wanted == static_cast<Number>(~0);
}

bool MatchesClass(const DESCRIPTORS& Found, const USB_CLASS_DEVICE_PATH& Wanted) {
  const auto& [Device, Interface] = Found;
  bool ByInterface = Device.DeviceClass == 0;
  return Fits(Wanted.VendorId, Device.IdVendor) && Fits(Wanted.ProductId, Device.IdProduct) &&
         Fits(Wanted.DeviceClass, ByInterface ? Interface.InterfaceClass : Device.DeviceClass) &&
         Fits(Wanted.DeviceSubClass, ByInterface ? Interface.InterfaceSubClass : Device.DeviceSubClass) &&
         Fits(Wanted.DeviceProtocol, ByInterface ? Interface.InterfaceProtocol : Device.DeviceProtocol);
}

// The node has room for only the last characters of a long serial number.
bool SerialNumberEndsWith(EFI_USB_IO_PROTOCOL& Device, uint8_t Index, ByteView Ending) {
  auto Wanted = TextFromBytes(Ending);
  uint16_t* Languages = nullptr;  // the driver's own table
  uint16_t Size = 0;
  if (!Wanted || Failed(Device.UsbGetSupportedLanguages(&Device, &Languages, &Size))) return false;
  for (uint16_t Language : std::span{Languages, Size / sizeof *Languages})
    if (auto Serial = ReadUsbString(Device, Language, Index); Serial && Serial->View().ends_with(*Wanted)) return true;
  return false;
}

}  // namespace

Result<String> ReadUsbString(EFI_USB_IO_PROTOCOL& Device, uint16_t Language, uint8_t Index) {
  if (Index == 0) return EFI_NOT_FOUND;
  char16_t* Text = nullptr;
  TRY(Device.UsbGetStringDescriptor(&Device, Language, Index, &Text));
  return String::Adopt(Text);
}

bool MatchesUsbNode(EFI_USB_IO_PROTOCOL& Device, DeviceNode Node) {
  DESCRIPTORS Found{};
  if (Failed(Device.UsbGetDeviceDescriptor(&Device, &Found.Device)) ||
      Failed(Device.UsbGetInterfaceDescriptor(&Device, &Found.Interface)))
    return false;
  if (auto Class = Node.As<USB_CLASS_DEVICE_PATH>()) return MatchesClass(Found, *Class);

  auto Wanted = Node.As<USB_WWID_DEVICE_PATH>();
  return Wanted && Wanted->VendorId == Found.Device.IdVendor && Wanted->ProductId == Found.Device.IdProduct &&
         Wanted->InterfaceNumber == Found.Interface.InterfaceNumber &&
         SerialNumberEndsWith(Device, Found.Device.StrSerialNumber, Node.Whole().subspan(sizeof *Wanted));
}
