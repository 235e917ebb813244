// An interface of a USB device (UEFI 2.10, 17.2.4), as far as it describes itself (USB 2.0, 9.6).
#pragma once

#include "platform/uefi/types.h"

struct [[gnu::packed]] EFI_USB_DEVICE_DESCRIPTOR {
  uint8_t Length;
  uint8_t DescriptorType;
  uint16_t BcdUSB;
  uint8_t DeviceClass;
  uint8_t DeviceSubClass;
  uint8_t DeviceProtocol;
  uint8_t MaxPacketSize0;
  uint16_t IdVendor;
  uint16_t IdProduct;
  uint16_t BcdDevice;
  uint8_t StrManufacturer;
  uint8_t StrProduct;
  uint8_t StrSerialNumber;
  uint8_t NumConfigurations;
};
static_assert(sizeof(EFI_USB_DEVICE_DESCRIPTOR) == 18);

struct EFI_USB_INTERFACE_DESCRIPTOR {
  uint8_t Length;
  uint8_t DescriptorType;
  uint8_t InterfaceNumber;
  uint8_t AlternateSetting;
  uint8_t NumEndpoints;
  uint8_t InterfaceClass;
  uint8_t InterfaceSubClass;
  uint8_t InterfaceProtocol;
  uint8_t Interface;
};
static_assert(sizeof(EFI_USB_INTERFACE_DESCRIPTOR) == 9);

// The mass-storage class, and its sub-classes: the command set that the device speaks.
inline constexpr uint8_t USB_MASS_STORE_CLASS = 8;
inline constexpr uint8_t USB_MASS_STORE_8020I = 2;
inline constexpr uint8_t USB_MASS_STORE_UFI = 4;
inline constexpr uint8_t USB_MASS_STORE_8070I = 5;
inline constexpr uint8_t USB_MASS_STORE_SCSI = 6;

// The members that move data or reset the port are not called here, and only keep their places.
struct EFI_USB_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "2B2F68D6-0CD2-44CF-8E8B-BBA20B1B5B75"_guid;

  void* UsbControlTransfer;
  void* UsbBulkTransfer;
  void* UsbAsyncInterruptTransfer;
  void* UsbSyncInterruptTransfer;
  void* UsbIsochronousTransfer;
  void* UsbAsyncIsochronousTransfer;
  EFI_STATUS (*UsbGetDeviceDescriptor)(EFI_USB_IO_PROTOCOL* This, EFI_USB_DEVICE_DESCRIPTOR* DeviceDescriptor);
  void* UsbGetConfigDescriptor;
  EFI_STATUS (*UsbGetInterfaceDescriptor)(EFI_USB_IO_PROTOCOL* This, EFI_USB_INTERFACE_DESCRIPTOR* InterfaceDescriptor);
  void* UsbGetEndpointDescriptor;
  EFI_STATUS (*UsbGetStringDescriptor)(EFI_USB_IO_PROTOCOL* This, uint16_t LangID, uint8_t StringID, char16_t** String);
  EFI_STATUS (*UsbGetSupportedLanguages)(EFI_USB_IO_PROTOCOL* This, uint16_t** LangIDTable, uint16_t* TableSize);
  void* UsbPortReset;
};
static_assert(sizeof(EFI_USB_IO_PROTOCOL) == 104 && offsetof(EFI_USB_IO_PROTOCOL, UsbGetInterfaceDescriptor) == 64);
