// Mappings, the short names of devices with which shell paths begin, and the current directory on each.
#pragma once

#include "platform/base/device_path.h"
#include "platform/base/list.h"

struct DEVICE_MAPPING : ListNode<> {
  String Name;  // ends in ':'
  DevicePath Device;
  String CurrentDirectory;  // without the name and without a trailing '\'
};

// Names every file system and block device afresh, and sets "path". EFI_NOT_FOUND where there is none of either.
Result<> BuildInitialMappings();
void ReleaseMappings();

// The next "FS%d:" or "BLK%d:".
Result<String> MakeDefaultMapName(bool Block);

// Adds or replaces a mapping. EFI_INVALID_PARAMETER for a name without ':', or a device without files or blocks.
Result<> SetMapping(StringView Name, DevicePathView Device);
Result<> DeleteMapping(StringView Name);

// In any case, with or without the ':'; null where there is none.
const DEVICE_MAPPING* FindDeviceMapping(StringView Name);

// A device's oldest mapping, or null; and the names of all, as in "FS0:;HD0b:", or no text.
const DEVICE_MAPPING* FindFirstMappingOf(DevicePathView Device);
Result<String> ListMappingNames(DevicePathView Device);

// Between shell paths and device paths; EFI_NOT_FOUND where no mapping of a file system fits.
Result<DevicePath> ToDevicePath(StringView Path);
Result<String> ToShellPath(DevicePathView Path);

// Such as "FS0:" or "FS0:\efi": the current one, or that of a mapping. EFI_NOT_FOUND where there is none.
Result<String> QueryCurrentDirectory();
Result<String> QueryCurrentDirectory(StringView Name);

// A mapping name in Directory becomes the current mapping. Nothing checks that the directory exists.
Result<> SetCurrentDirectory(StringView Directory);

// For the mapping of that name, from its root. The current mapping stays the one that it is.
Result<> SetCurrentDirectory(StringView Name, StringView Directory);

// Sets "cwd" from the current mapping again, as a nested Shell leaves its own directory in the store.
void RepublishCurrentDirectory();

// Leaves the Shell without a current directory, and deletes "cwd".
void ClearCurrentMapping();
