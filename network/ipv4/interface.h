// An interface: one address and mask on a controller, with an ARP child of its own to find its neighbours. The service
// and the instances that use the address share it.
#pragma once

#include "network/ipv4/link.h"
#include "platform/uefi/arp.h"

// Whether an interface can have this address. 0.0.0.0/0 is that of a host which has none yet.
bool CheckStationAddress(uint32_t Address, uint32_t Mask);

// The frames that wait for one next hop, and the ARP request for it.
struct IP4_ARP_QUEUE : ListNode<> {
  IP4_ARP_QUEUE(EFI_ARP_PROTOCOL* Arp, EFI_IPv4_ADDRESS NextHop) : Arp(Arp), NextHop(NextHop) {}
  ~IP4_ARP_QUEUE();

  // Ends a frame; and the request, if no other frame waits for it.
  void Withdraw(IP4_SEND_TOKEN& Frame, EFI_STATUS Reason);

  EFI_ARP_PROTOCOL* Arp;
  EFI_IPv4_ADDRESS NextHop;
  EFI_MAC_ADDRESS Mac{};  // stays zero if nobody answers
  Completion Resolved;
  OwningList<IP4_SEND_TOKEN> Frames;
};

class Ip4Interface : public Shareable, public ListNode<> {
 public:
  Ip4Interface(Ip4Link& Link, EFI_HANDLE Controller) : Link(Link), Controller(Controller) {}
  ~Ip4Interface() { Unlink(); }

  // A failure leaves the interface as it was. The address 0 needs no ARP.
  Result<> SetInterfaceAddress(uint32_t NewAddress, uint32_t NewMask);

  bool IsConfigured() const { return Configured; }
  uint32_t Address() const { return Station; }
  uint32_t Mask() const { return SubnetMask; }
  EFI_HANDLE ArpHandle() const { return Arp.Handle(); }

  bool HasAddress(uint32_t Other, uint32_t OtherMask) const { return Station == Other && SubnetMask == OtherMask; }
  bool IsInSubnet(uint32_t Other) const { return ((Other ^ Station) & SubnetMask) == 0; }
  bool IsBroadcast(uint32_t Other) const { return GetCastTypeForInterface(Other) == CAST_TYPE::SubnetBroadcast; }
  bool CanBeGateway(uint32_t Other) const { return IsInSubnet(Other) && !IsBroadcast(Other); }
  CAST_TYPE GetCastTypeForInterface(uint32_t Destination) const;

  // Sends a frame, or queues it until ARP knows the next hop.
  Result<> SendFrameOnInterface(Owned<IP4_SEND_TOKEN> Frame, uint32_t NextHop);

  bool HasResolvedQueue() const { return FindResolvedQueue() != nullptr; }
  void SendResolvedQueues();

 private:
  Result<IP4_ARP_QUEUE*> QueueFor(EFI_IPv4_ADDRESS NextHop);
  IP4_ARP_QUEUE* FindResolvedQueue() const;

  Ip4Link& Link;
  EFI_HANDLE Controller;
  uint32_t Station = 0;
  uint32_t SubnetMask = 0;
  bool Configured = false;
  ServiceChild<EFI_ARP_SERVICE_BINDING_PROTOCOL, EFI_ARP_PROTOCOL> Arp;
  OwningList<IP4_ARP_QUEUE> ArpQueues;
};
