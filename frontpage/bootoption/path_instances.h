// Variables that list devices, as the instances of one device path.
#pragma once

#include "platform/base/device_path.h"

using PathInstances = Vector<DevicePath>;

// A variable that holds no whole path is EFI_INVALID_PARAMETER.
Result<PathInstances> ReadPathInstances(StringView Name, const EFI_GUID& Vendor);

// The data for such a variable; none for no instances.
Result<Bytes> EncodePathInstances(const PathInstances& Instances);

// Those that begin with the path, or with which it begins.
void DropMatchingPathInstances(PathInstances& Instances, DevicePathView Path);
