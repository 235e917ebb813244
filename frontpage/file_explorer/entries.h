// What the file explorer lists: the volumes, and the folders and images in them. An entry keeps no file open, as an
// image that is booted from the explorer may disconnect the volume.
#pragma once

#include "platform/base/device_path.h"
#include "platform/uefi/hii.h"

struct FILE_ENTRY {
  EFI_HANDLE Volume = nullptr;
  String FullName;  // from the volume's root
  bool IsDirectory = false;
  String DisplayText;
  EFI_STRING_ID Lead = 0;  // if not 0, the explorer's string that goes before DisplayText, in each language its own

  Result<DevicePath> Path() const { return DevicePathOfFile(Volume, FullName); }
};

Result<Vector<FILE_ENTRY>> ListVolumes();

// The folders first, then the files that may be images.
Result<Vector<FILE_ENTRY>> ListDirectory(const FILE_ENTRY& Directory);

// Folds every "." and ".." but a last one.
Result<String> JoinAndNormalizePath(StringView Directory, StringView Name);

// Yields the path of what was made. What is there already is left as it is.
Result<DevicePath> CreateFileOrFolder(const FILE_ENTRY& Directory, StringView Name, bool IsFolder);
