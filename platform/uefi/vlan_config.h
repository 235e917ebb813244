// The VLAN configuration protocol: the IEEE 802.1Q VLANs of one network card (UEFI 2.10, 27.1).
#pragma once

#include "platform/uefi/types.h"

struct EFI_VLAN_FIND_DATA {
  uint16_t VlanId;
  uint8_t Priority;
};
static_assert(sizeof(EFI_VLAN_FIND_DATA) == 4);

struct EFI_VLAN_CONFIG_PROTOCOL {
  static constexpr EFI_GUID Guid = "9E23D768-D2F3-4366-9FC3-3A7ABA864374"_guid;

  EFI_STATUS (*Set)(EFI_VLAN_CONFIG_PROTOCOL* This, uint16_t VlanId, uint8_t Priority);
  EFI_STATUS (*Find)(EFI_VLAN_CONFIG_PROTOCOL* This, const uint16_t* VlanId, uint16_t* NumberOfVlan,
                     EFI_VLAN_FIND_DATA** Entries);
  EFI_STATUS (*Remove)(EFI_VLAN_CONFIG_PROTOCOL* This, uint16_t VlanId);
};
static_assert(sizeof(EFI_VLAN_CONFIG_PROTOCOL) == 24);
