// One instance of the managed network protocol (UEFI 2.10, 25.1). It sends at once, so it has no transmit queue, and
// what waits to be received is bounded by count rather than by age.
#pragma once

#include <optional>

#include "firmware/services/network/link.h"
#include "firmware/services/network/service.h"
#include "platform/uefi/managed_network.h"

class ManagedNetwork final : public EFI_MANAGED_NETWORK_PROTOCOL, public ServedChild, FrameListener {
 public:
  explicit ManagedNetwork(Link& Network);
  ~ManagedNetwork() override;

 private:
  using Token = EFI_MANAGED_NETWORK_COMPLETION_TOKEN;

  // A copy of a frame: first waiting, then lent to the receiver, then spare.
  struct FRAME_COPY : ListNode<> {
    void OnRecycled();

    ManagedNetwork* Owner;  // none once the instance is gone
    Event Recycled;
    Bytes Content;
    EFI_MANAGED_NETWORK_RECEIVE_DATA Description;
  };

  Result<> GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA* ConfigData, EFI_SIMPLE_NETWORK_MODE* ModeData) const;
  Result<> Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA* ConfigData);
  Result<> McastIpToMac(bool IsIpv6, const EFI_IP_ADDRESS* Group, EFI_MAC_ADDRESS* Mac) const;
  Result<> Groups(bool Join, const EFI_MAC_ADDRESS* Mac);
  Result<> Transmit(Token* Request) const;
  Result<> Receive(Token* Request);
  Result<> Cancel(Token* Request);
  Result<> Poll() const;

  void OnFrame(const RECEIVED_FRAME& Frame) override;
  bool IsPromiscuous() const override { return Config && Config->EnablePromiscuousReceive; }
  bool IsAddressedTo(ETHERNET_ADDRESS Destination) const;
  Result<> Enqueue(const RECEIVED_FRAME& Frame);
  Result<Owned<FRAME_COPY>> TakeSpare();
  void Deliver();
  bool AbortReceivers(Token* Only);
  void Reset();

  Link& Network;
  std::optional<EFI_MANAGED_NETWORK_CONFIG_DATA> Config;
  Vector<ETHERNET_ADDRESS> Joined;
  Vector<Token*> Receivers;
  OwningList<FRAME_COPY> Waiting;
  size_t WaitingCount = 0;

  // These change at TPL_NOTIFY.
  List<FRAME_COPY> Lent;
  OwningList<FRAME_COPY> Spares;
  size_t SpareCount = 0;
};

using ManagedNetworkService =
    ServiceOf<EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL, EFI_MANAGED_NETWORK_PROTOCOL, ManagedNetwork, Link>;
