// A network card under the link driver. The card's own handle is the untagged interface, each VLAN is an interface on
// a child handle, and every interface offers managed network, ARP and DHCP4. VLAN 0 only gives the untagged interface
// a priority.
#pragma once

#include <array>

#include "firmware/services/network/arp.h"
#include "firmware/services/network/dhcp4.h"
#include "firmware/services/network/managed_network.h"
#include "firmware/services/network/vlan_table.h"
#include "platform/base/device_path.h"

class NetworkController : public EFI_VLAN_CONFIG_PROTOCOL, public ListNode<> {
 public:
  NetworkController(EFI_HANDLE Handle, EFI_HANDLE Agent);

  // Stop comes before the destructor, also after a Start that failed.
  Result<> Start();
  Result<> Stop();

  // A handle that is no child of ours is left alone.
  Result<> StopChild(EFI_HANDLE Child);

  // Stopping a VLAN's handle leaves the VLAN configured, and it comes back at the next start.
  bool HasStoppedVlans() const;
  Result<> StartVlans();

  const EFI_HANDLE Handle;

 private:
  struct INTERFACE : ListNode<> {
    INTERFACE(SharedCard& Card, uint16_t VlanId) : Network(Card, VlanId) {}

    // The managed network goes first, as its user gives up the other children with it.
    std::array<Service*, 3> Services() { return {&Managed, &Arp, &Dhcp}; }

    Link Network;
    ManagedNetworkService Managed{Network};
    ArpService Arp{Network};
    DhcpService Dhcp{Network};

    // Of a VLAN's own handle.
    DevicePath Path;
    InstalledProtocol InstalledPath;
    OpenedProtocol<EFI_SIMPLE_NETWORK_PROTOCOL> Parent;
  };

  Result<> Set(uint16_t VlanId, uint8_t Priority);
  Result<> Find(const uint16_t* VlanId, uint16_t* Count, EFI_VLAN_FIND_DATA** Entries) const;
  Result<> Remove(uint16_t VlanId);

  INTERFACE* FindInterface(uint16_t VlanId) const;
  Result<INTERFACE*> ObtainInterface(uint16_t VlanId);
  Result<> Publish(INTERFACE& Interface) const;
  Result<> RemoveInterface(INTERFACE& Interface);

  const EFI_HANDLE Agent;
  OpenedProtocol<EFI_SIMPLE_NETWORK_PROTOCOL> SimpleNetwork;
  SharedCard Card;
  VlanTable Vlans;
  OwningList<INTERFACE> Interfaces;  // the untagged one first
  InstalledProtocol VlanConfig;
};
