// A controller's settings behind the configuration II protocol. They give the service its default address and routes,
// by hand or from DHCP, and last in a variable.
#pragma once

#include "network/common/service_child.h"
#include "network/ipv4/config/variable.h"
#include "platform/base/event.h"
#include "platform/uefi/dhcp4.h"

class Ip4Service;

using AddressList = std::span<const EFI_IPv4_ADDRESS>;

// The whole addresses in some bytes.
inline AddressList AddressesIn(ByteView Data) {
  return {reinterpret_cast<const EFI_IPv4_ADDRESS*>(Data.data()), Data.size() / sizeof(EFI_IPv4_ADDRESS)};
}

class Ip4Config2 : public EFI_IP4_CONFIG2_PROTOCOL {
 public:
  explicit Ip4Config2(Ip4Service& Service);
  ~Ip4Config2() { DestroyDhcpChild(); }

  Result<> Initialize(uint16_t InterfaceIndex);

  // Where the variable is missing or corrupt, the defaults are stored.
  Result<> ApplyStoredSettings();

  // The protocol's SetData. No data clears an item.
  Result<> Set(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data);

  StringView VariableName() const { return MacText; }
  EFI_IP4_CONFIG2_POLICY Policy() const { return CurrentPolicy; }
  AddressList Gateways() const { return AddressesIn(Items[Ip4Config2DataTypeGateway].Data); }
  AddressList DnsServers() const { return AddressesIn(Items[Ip4Config2DataTypeDnsServer].Data); }

  // An instance wants the default address. If nothing provides one, DHCP shall.
  Result<> EnsureDefaultAddress();

  // The link has come back, perhaps in another network.
  void RenewAfterMediaChange();

  EFI_HANDLE DhcpHandle() const { return DhcpChild.Handle(); }
  void DestroyDhcpChild();

 private:
  struct IP4_CONFIG2_DATA_ITEM {
    Bytes Data;  // of the three address items
    EFI_STATUS Status = EFI_NOT_FOUND;
    Vector<EFI_EVENT> Watchers;

    void Store(Bytes NewData);
    void SignalWatchers() const;
  };

  // The protocol's members.
  Result<> SetData(EFI_IP4_CONFIG2_DATA_TYPE Type, size_t Size, const void* Data);
  Result<> GetData(EFI_IP4_CONFIG2_DATA_TYPE Type, size_t* Size, void* Data);
  Result<> RegisterDataNotify(EFI_IP4_CONFIG2_DATA_TYPE Type, EFI_EVENT Watcher);
  Result<> UnregisterDataNotify(EFI_IP4_CONFIG2_DATA_TYPE Type, EFI_EVENT Watcher);

  Result<> GetInterfaceInfo(size_t* Size, void* Data) const;
  Result<> Save();

  // Each answers EFI_ABORTED where nothing changes.
  Result<> Apply(EFI_IP4_CONFIG2_DATA_TYPE Type, ByteView Data);
  Result<> SetPolicy(ByteView Data);
  Result<> SetManualAddress(ByteView Data);
  Result<> SetGateways(ByteView Data);
  void ReapplyGateways();
  Result<> SetDnsServerList(ByteView Data);

  Result<> BeginDhcpConfiguration();
  Result<> StartDhcp();
  Result<> WatchForDhcpService();
  void HandleDhcpCompletion();
  Result<> ApplyLease();
  Result<ByteView> FindDnsServersIn(EFI_DHCP4_PACKET* Reply) const;

  Ip4Service& Service;
  String MacText;
  EFI_IP4_CONFIG2_INTERFACE_INFO Identity{};
  EFI_IP4_CONFIG2_POLICY CurrentPolicy = Ip4Config2PolicyStatic;
  PerDataType<IP4_CONFIG2_DATA_ITEM> Items;
  bool Unsaved = false;  // the variable lacks a change

  ServiceChild<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL> DhcpChild;
  Event DhcpFinished;
  Event DhcpServiceInstalled;
  bool DhcpSucceeded = false;
};
