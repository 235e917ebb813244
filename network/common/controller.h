// What identifies a network controller, and whether its link is up.
#pragma once

#include "platform/base/bytes.h"

struct NIC_ADDRESS {
  EFI_MAC_ADDRESS Address;
  size_t Size;  // how many of its bytes count

  ByteView View() const { return BytesOf(Address).first(Size); }
};

// From the simple network protocol behind the handle, or else through the handle's managed network.
Result<NIC_ADDRESS> ReadNicMacAddress(EFI_HANDLE Controller);

// 0 where the handle's device path names no VLAN.
uint16_t FindVlanIdInPath(EFI_HANDLE Controller);

// "525400123456", or "525400123456\0005" under VLAN 5. The drivers name their variables so.
Result<String> FormatNicMacString(EFI_HANDLE Controller);

// Waits, for a time in 100 ns, while the adapter says that its link is coming up; EFI_TIMEOUT if it still does then.
// MediaState is the last reading: EFI_SUCCESS with media, and also where none could be had.
Result<> WaitForNetworkMedia(EFI_HANDLE Controller, uint64_t Timeout, EFI_STATUS& MediaState);
