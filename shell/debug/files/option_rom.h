// The walk through the images of a PCI option ROM.
#pragma once

#include "platform/base/bytes.h"

struct ROM_IMAGE {
  ByteView Driver;  // empty where the image holds no UEFI driver
  bool IsCompressed = false;
};

// Takes the first image off a ROM, and all the rest behind the last image. EFI_VOLUME_CORRUPTED where no image begins;
// any other error where one does but the walk cannot go on.
Result<ROM_IMAGE> TakeRomImage(ByteView& Rom);
