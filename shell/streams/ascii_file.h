// A file that reads and writes UCS-2 text over a file that holds it as ASCII.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/file.h"

// On success the wrapper has taken the file over: closing or deleting it does the same to that, and frees it.
Result<EFI_FILE_PROTOCOL*> CreateAsciiFileWrapper(EFI_FILE_PROTOCOL* Inner);
