// Reading and writing the variable with a card's VLANs.
#include "firmware/services/network/vlan_table.h"

#include "platform/base/format.h"
#include "platform/base/variable.h"

namespace {

// The variable holds a little-endian 802.1Q tag for each VLAN.
constexpr const EFI_GUID& Vendor = EFI_VLAN_CONFIG_PROTOCOL::Guid;

Result<String> VariableName(ETHERNET_ADDRESS Card) {
  String Name;
  for (uint8_t Octet : Card.Addr) TRY(AppendFormat(Name, u"%02X", Octet));
  return Name;
}

}  // namespace

Result<VlanTable> LoadVlans(ETHERNET_ADDRESS Card) {
  VlanTable Vlans;
  auto Stored = ReadVariable(TRY(VariableName(Card)), Vendor);
  if (Stored.Status() == EFI_NOT_FOUND) return Vlans;
  auto Tags = TRY(Stored);
  ByteReader Reader{Tags};
  while (auto Tag = Reader.Read<uint16_t>()) {
    EFI_VLAN_FIND_DATA Vlan{static_cast<uint16_t>(*Tag & VLAN_TAG::IdMask),
                            static_cast<uint8_t>(*Tag >> VLAN_TAG::PriorityShift)};
    if (Vlan.VlanId <= MaxVlanId && !FindVlan(Vlans, Vlan.VlanId)) TRY(Vlans.Append(Vlan));
  }
  return Vlans;
}

Result<> StoreVlans(ETHERNET_ADDRESS Card, const VlanTable& Vlans) {
  auto Name = TRY(VariableName(Card));
  if (Vlans.empty()) return DeleteVariable(Name, Vendor);
  Bytes Tags;
  for (auto [VlanId, Priority] : Vlans) TRY(AppendValue(Tags, VLAN_TAG::ControlOf(VlanId, Priority)));
  return WriteVariable(Name, Vendor, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Tags);
}
