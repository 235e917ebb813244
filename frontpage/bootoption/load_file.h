// Devices that supply their boot file themselves, such as a network port. What they supply may be a whole disk, which
// then lives in memory.
#pragma once

#include "platform/base/device_path.h"

// Whether two paths lead to the same loader, whatever addresses, name servers and URI they carry.
bool MatchesLoaderWidely(DevicePathView Left, DevicePathView Right);

struct LOADER_ANSWER {
  DevicePath Path;  // of the loader, or of the RAM disk that it filled
  bool IsRamDisk;
};

// Asks a load-file protocol what it has for a path, and has it load a disk.
Result<LOADER_ANSWER> ResolveLoadFilePath(EFI_HANDLE Loader, DevicePathView Path);

// Unregisters the RAM disk that a path leads through, if a loader made one there, and frees its pages.
void ReleaseRamDisk(DevicePathView Path);
