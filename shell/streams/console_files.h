// The console and the NUL device as files, so that a command treats its standard streams alike whether they are
// redirected or not. Reading standard input runs the line editor.
#pragma once

#include "platform/uefi/file.h"

extern constinit EFI_FILE_PROTOCOL* const StdInConsoleFile;
extern constinit EFI_FILE_PROTOCOL* const StdOutConsoleFile;
extern constinit EFI_FILE_PROTOCOL* const StdErrConsoleFile;
extern constinit EFI_FILE_PROTOCOL* const NullDeviceFile;
