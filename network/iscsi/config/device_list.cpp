/*
 * Compares the network controllers that are present with the list stored at the last run, deletes
 * the iSCSI settings of those that have gone, and stores the new list. A controller is known by
 * its MAC address and VLAN, and the same pair names the settings to delete.
 */
#include "network/iscsi/config/device_list.h"

#include "network/common/controller.h"
#include "network/iscsi/config/settings.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/managed_network.h"

namespace {

constexpr StringView ListVariable = u"iSCSIDeviceList";

// The variable is a byte that counts these, and then they.
struct [[gnu::packed]] LISTED_NIC {
  EFI_MAC_ADDRESS Address;
  uint8_t AddressSize;
  uint16_t VlanId;

  ByteView Mac() const { return BytesOf(Address).first(AddressSize); }
  // Compares only the bytes in use, so what lies behind AddressSize does not matter.
  bool operator==(const LISTED_NIC& Other) const { return VlanId == Other.VlanId && EqualBytes(Mac(), Other.Mac()); }
};
static_assert(sizeof(LISTED_NIC) == 35);

using NicList = Vector<LISTED_NIC>;

Result<NicList> ListPresentNics() {
  NicList Present;
  // One controller that cannot be read ends the whole run; otherwise it would pass for gone and
  // lose its settings.
  for (EFI_HANDLE Controller : TRY(HandlesWith(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL::Guid))) {
    auto [Address, Size] = TRY(ReadNicMacAddress(Controller));
    TRY(Present.Append({Address, static_cast<uint8_t>(Size), FindVlanIdInPath(Controller)}));
  }
  return Present;
}

// A damaged list names nobody.
Result<NicList> ReadStoredNics() {
  auto Stored = ReadVariable(ListVariable, IscsiFormSetGuid);
  if (Stored.Status() == EFI_NOT_FOUND) return NicList{};
  Bytes Data = TRY(Stored);
  ByteReader Reader{Data};
  size_t Count = OrEmpty(Reader.Read<uint8_t>());
  // A count of 2 needs exactly 70 more bytes.
  if (Reader.Remaining() != Count * sizeof(LISTED_NIC)) return NicList{};

  NicList Listed;
  while (auto Nic = Reader.Read<LISTED_NIC>()) {
    // Mac() takes AddressSize bytes of the address, so the size is checked before anyone calls it.
    if (Nic->AddressSize == 0 || Nic->AddressSize > sizeof Nic->Address) return NicList{};
    TRY(Listed.Append(*Nic));
  }
  return Listed;
}

}  // namespace

Result<> MaintainDeviceList() {
  auto Present = TRY(ListPresentNics());
  for (const LISTED_NIC& Nic : TRY(ReadStoredNics()))
    if (!Present.Contains(Nic)) TRY(DeletePortSettings(TRY(FormatDashedMacString(Nic.Mac(), Nic.VlanId))));

  // The count is one byte, so at most 255 are listed. The cut comes after the comparison, which
  // needs them all.
  Present.Truncate(UINT8_MAX);
  Bytes Data;
  TRY(Data.Append(static_cast<uint8_t>(Present.size())));
  TRY(Data.AppendAll(BytesOf(Present)));
  return WriteVariable(ListVariable, IscsiFormSetGuid, SettingsAttributes, Data);
}
