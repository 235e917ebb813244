// Finding the network card behind a handle, and whether its link has media.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/simple_network.h"

struct SIMPLE_NETWORK {
  EFI_HANDLE Handle;
  EFI_SIMPLE_NETWORK_PROTOCOL* Protocol;
};

// The handle itself if it has the simple network protocol, or else the one along its device path that has.
Result<SIMPLE_NETWORK> FindSimpleNetworkHandle(EFI_HANDLE Handle);

// Whether media is present. A card that says no is restarted to look again, and left as it was found.
Result<bool> ProbeNetworkMedia(EFI_HANDLE Handle);

struct MEDIA_STATE {
  EFI_STATUS State;  // EFI_SUCCESS with media, EFI_NO_MEDIA without, or what else the adapter reports
};

// What the adapter information protocol says or, for a card that cannot say it, what the probe finds.
Result<MEDIA_STATE> GetNetworkMediaState(EFI_HANDLE Handle);
