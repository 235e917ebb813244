// How Foyer's pages show a device path.
#pragma once

#include "platform/base/device_path_text.h"

inline Result<String> DescribePath(DevicePathView Path) {
  return DevicePathToText(Path, /*DisplayOnly=*/true, /*AllowShortcuts=*/true);
}
