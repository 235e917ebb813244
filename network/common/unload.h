// Unloading a network driver.
#pragma once

#include "platform/base/result.h"

// Disconnects the image's drivers from every handle.
Result<> DisconnectNetworkDriver(EFI_HANDLE Image);

// An image's Unload: disconnects its drivers, and uninstalls their bindings and component names.
EFI_STATUS UnloadNetworkDriver(EFI_HANDLE Image);

// Makes a routine the Unload of the running image.
Result<> SetUnloadHandler(EFI_STATUS (*Unload)(EFI_HANDLE Image) = UnloadNetworkDriver);
