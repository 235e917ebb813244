// Mapping names that stay the same from boot to boot while the hardware does, such as "HD0a65535a1:": the kind of
// medium, the number of the device's controller, and the numbers in its device path as letters and digits in turn.
#pragma once

#include "platform/base/device_path.h"

// The distinct hardware paths of all disks and file systems, as text and sorted. A path's place is its number.
using ConsistentMapTable = Vector<String>;

Result<ConsistentMapTable> BuildConsistentMapTable();

// With its colon. EFI_NOT_FOUND for a device that the table lacks, or a USB device that does not say what it is.
Result<String> BuildConsistentMapName(DevicePathView Path, const ConsistentMapTable& Table);

// Sorts paths by their full text, without regard to case: the order in which mappings are numbered.
Result<> SortDevicePathTable(std::span<DevicePathView> Paths);
