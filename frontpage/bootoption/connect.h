// Connecting controllers: those along a path, those that may lead to a USB device, and all of them.
#pragma once

#include "platform/base/device_path.h"

// Yields the last handle that was reached.
Result<EFI_HANDLE> ConnectAlongDevicePath(DevicePathView Path);

// Whether a node names a USB device by what it is, not by where it is plugged in.
bool IsUsbShortForm(DeviceNode Node);

// Offers a path that starts with such a node to every USB host controller. EFI_NOT_FOUND if none takes it.
Result<> ConnectUsbControllersForPath(DevicePathView Path);

// The consoles, then everything else, then the consoles again.
void ConnectAllControllers();

// Connects a handle and all that comes of it.
void ConnectRecursively(EFI_HANDLE Controller);
