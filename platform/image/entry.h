// Where an image begins.
#pragma once

#include "platform/base/firmware.h"
#include "platform/base/result.h"

// Each image defines this. The base library is ready when it is called, and its status is the image's.
EFI_STATUS ImageMain();

// What the firmware calls.
extern "C" EFI_STATUS ImageEntry(EFI_HANDLE Image, EFI_SYSTEM_TABLE* Table);
