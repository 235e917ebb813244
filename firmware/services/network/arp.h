// One instance of the ARP protocol (UEFI 2.10, 29.1; RFC 826), for IPv4. It answers for its station address and keeps
// a cache of its own, which cannot be edited from outside.
#pragma once

#include <optional>

#include "firmware/services/network/link.h"
#include "firmware/services/network/service.h"
#include "platform/uefi/arp.h"

class ArpStation final : public EFI_ARP_PROTOCOL, public ServedChild, FrameListener {
 public:
  explicit ArpStation(Link& Network);
  ~ArpStation() override { Reset(); }

 private:
  struct SETTINGS {
    EFI_IPv4_ADDRESS Address;
    uint64_t EntryTicks;
    uint32_t Retries;
    uint64_t TryTicks;
  };

  struct NEIGHBOUR : ListNode<> {
    void OnTimer() { Owner->OnTimeOut(*this); }

    ArpStation* Owner;
    EFI_IPv4_ADDRESS Address;
    std::optional<ETHERNET_ADDRESS> Mac;  // none while it is being asked for
    uint32_t Retries;
    Event Timer;  // for the next try, or for the entry's end
  };

  struct WAITER {
    EFI_IPv4_ADDRESS Address;
    EFI_EVENT Done;
    void* Answer;
  };

  Result<> Configure(const EFI_ARP_CONFIG_DATA* ConfigData);
  Result<> Request(const void* TargetAddress, EFI_EVENT Resolved, void* TargetMac);
  Result<> Cancel(const void* TargetAddress, EFI_EVENT Resolved);

  void OnFrame(const RECEIVED_FRAME& Frame) override;
  void OnTimeOut(NEIGHBOUR& Neighbour);
  NEIGHBOUR* FindNeighbour(EFI_IPv4_ADDRESS Address) const;
  Result<NEIGHBOUR*> AddNeighbour(EFI_IPv4_ADDRESS Address);
  void Ask(NEIGHBOUR& Neighbour) const;
  void Learn(NEIGHBOUR& Neighbour, ETHERNET_ADDRESS Mac);
  Result<> Send(ARP_PACKET::OPERATION Operation, ETHERNET_ADDRESS TargetMac, EFI_IPv4_ADDRESS TargetAddress) const;
  size_t EndWaits(ETHERNET_ADDRESS Answer, auto Matches);
  void Reset();

  Link& Network;
  std::optional<SETTINGS> Settings;
  OwningList<NEIGHBOUR> Neighbours;  // oldest first
  Vector<WAITER> Waiters;
};

using ArpService = ServiceOf<EFI_ARP_SERVICE_BINDING_PROTOCOL, EFI_ARP_PROTOCOL, ArpStation, Link>;
