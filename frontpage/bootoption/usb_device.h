// Recognising a USB device by its descriptors.
#pragma once

#include "platform/base/device_path.h"
#include "platform/uefi/usb.h"

Result<String> ReadUsbString(EFI_USB_IO_PROTOCOL& Device, uint16_t Language, uint8_t Index);

// Whether a USB class or WWID node describes the device.
bool MatchesUsbNode(EFI_USB_IO_PROTOCOL& Device, DeviceNode Node);
