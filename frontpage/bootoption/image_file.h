// The files of images: getting one by its device path, and what its PE headers say.
#pragma once

#include "platform/base/device_path.h"

// From a firmware volume, a file system or a load-file protocol, whichever the path leads to.
Result<Bytes> ReadImageFile(DevicePathView Path);

// Whether it is an application that this processor can run.
bool IsBootableImage(ByteView File);

// The path of the debug information of an image that is loaded.
Result<AsciiView> ReadDebugPath(ByteView Image);
