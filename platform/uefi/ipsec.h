// The IPsec2 protocol, through which an IP driver lets IPsec transform its packets (UEFI 2.10, 28.8.13).
#pragma once

#include "platform/uefi/types.h"

// Lets an IP driver hand over a packet, with its direction, and get it back transformed.
enum EFI_IPSEC_TRAFFIC_DIR : uint32_t { EfiIPsecInBound, EfiIPsecOutBound };

struct EFI_IPSEC_FRAGMENT_DATA {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_IPSEC_FRAGMENT_DATA) == 16);

struct EFI_IPSEC2_PROTOCOL {
  static constexpr EFI_GUID Guid = "A3979E64-ACE8-4DDC-BC07-4D66B8FD0977"_guid;

  // The double pointers let the options and fragments be replaced by new ones. If RecycleSignal
  // comes back non-null, the driver signals it when it has finished with those buffers.
  EFI_STATUS (*ProcessExt)(EFI_IPSEC2_PROTOCOL* This, EFI_HANDLE NicHandle, uint8_t IpVer, void* IpHead,
                           uint8_t* LastHead, void** OptionsBuffer, uint32_t* OptionsLength,
                           EFI_IPSEC_FRAGMENT_DATA** FragmentTable, uint32_t* FragmentCount,
                           EFI_IPSEC_TRAFFIC_DIR TrafficDirection, EFI_EVENT* RecycleSignal);
  EFI_EVENT DisabledEvent;
  // While true, IPsec is off and packets need no processing.
  bool DisabledFlag;
};
static_assert(sizeof(EFI_IPSEC2_PROTOCOL) == 24);
