// The VLANs of one card, kept in a non-volatile variable that is named after the card's address.
#pragma once

#include "platform/base/internet.h"
#include "platform/uefi/vlan_config.h"

inline constexpr uint16_t MaxVlanId = 4094;
inline constexpr uint8_t MaxVlanPriority = 7;

using VlanTable = Vector<EFI_VLAN_FIND_DATA>;

// Empty when nothing is stored. What is not a VLAN in the variable is left out.
Result<VlanTable> LoadVlans(ETHERNET_ADDRESS Card);
Result<> StoreVlans(ETHERNET_ADDRESS Card, const VlanTable& Vlans);

auto* FindVlan(auto& Vlans, uint16_t VlanId) {
  return Vlans.FindIf([&](EFI_VLAN_FIND_DATA Vlan) { return Vlan.VlanId == VlanId; });
}
