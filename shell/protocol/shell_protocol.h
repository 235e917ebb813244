// The Shell's instance of the shell protocol, through which the images that it runs reach it.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/shell.h"

extern constinit EFI_SHELL_PROTOCOL ShellProtocolInstance;

// Creates ExecutionBreak, and installs the instance: over those of the shells that run already, or else on the image's
// handle. After a failure all is as it was.
Result<> PublishShellProtocol();

// Undoes that, if it was done.
void RestoreReplacedShellProtocols();
