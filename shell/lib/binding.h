// The library's way to the running shell: its protocol, and the arguments and streams of the command that runs now.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/shell.h"

// Null while the library is not bound.
extern constinit EFI_SHELL_PROTOCOL* ShellProtocol;
extern constinit EFI_SHELL_PARAMETERS_PROTOCOL* ShellParameters;

// Binds the library to the protocols as they are installed now. The Shell's instances never move, so once is enough.
Result<> ReinitializeShellLibrary();
void ReleaseShellLibraryProtocols();
