// The link layer: a service's managed-network child, and the frames that pass through it.
#pragma once

#include "network/common/service_child.h"
#include "network/ipv4/header.h"
#include "network/ipv4/section.h"
#include "network/ipv4/shared.h"
#include "platform/base/list.h"
#include "platform/uefi/managed_network.h"

struct IP4_ARP_QUEUE;
struct IP4_SEND_TOKEN;

// A datagram on its way out. Its frames share it, and when the last of them has gone it completes its sender's token.
struct IP4_TRANSMIT_WRAP : Shareable, ListNode<> {
  ~IP4_TRANSMIT_WRAP();

  void NoteOutcome(EFI_STATUS Outcome) {
    if (!Failed(Status)) Status = Outcome;
  }

  // Takes back the frames that are still queued. Those that wait for ARP end with this status.
  void CancelQueuedFrames(EFI_STATUS Reason);
  IP4_SEND_TOKEN* FindUncancelledFrame() const;

  List<IP4_SEND_TOKEN, IP4_TRANSMIT_WRAP> Frames;
  EFI_STATUS Status = EFI_SUCCESS;            // the first error among the frames
  EFI_IP4_COMPLETION_TOKEN* Token = nullptr;  // none for the service's own packets
  uint32_t Life = 0;                          // in ticks; 0 for no limit
  bool Expired = false;
  PacketBuffer OwnData;    // the data of the service's own packet
  PacketBuffer IpsecData;  // IPsec's loan, if it rebuilt the datagram
};

// One frame to send. It belongs to an ARP queue while its next hop is unknown, and then to the link.
struct IP4_SEND_TOKEN : ListNode<>, ListNode<IP4_TRANSMIT_WRAP> {
  static Result<Owned<IP4_SEND_TOKEN>> Create(IP4_TRANSMIT_WRAP& Datagram, const IP4_HEADER& Header, PacketView Data);
  ~IP4_SEND_TOKEN() { ListNode<IP4_TRANSMIT_WRAP>::Unlink(); }

  // Destroys a frame that is in a list.
  void Finish(EFI_STATUS Outcome);
  void Cancel(EFI_STATUS Reason);

  Shared<IP4_TRANSMIT_WRAP> Datagram;
  IP4_ARP_QUEUE* Queue = nullptr;
  EFI_MANAGED_NETWORK_PROTOCOL* Mnp = nullptr;  // once it has the frame
  bool Cancelled = false;

  IP4_HEADER Header;
  EFI_MAC_ADDRESS Destination{};
  Completion Sent;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN MnpToken{};
  EFI_MANAGED_NETWORK_TRANSMIT_DATA TxData{};  // last: its fragment table runs on behind the record
};

class Ip4Link {
 public:
  ~Ip4Link();

  Result<> Open(EFI_HANDLE Controller);

  EFI_HANDLE Handle() const { return Mnp.Handle(); }
  EFI_MANAGED_NETWORK_PROTOCOL* Protocol() const { return Mnp.Get(); }

  // As the managed network last reported it.
  const EFI_SIMPLE_NETWORK_MODE& Mode() const { return CardMode; }
  Result<> RefreshMode();

  bool IsPromiscuous() const { return Configuration.EnablePromiscuousReceive; }
  void SetPromiscuous(bool Wanted);

  Result<EFI_MAC_ADDRESS> MapMulticastToMac(uint32_t Group) const;
  Result<> JoinGroup(const EFI_MAC_ADDRESS& Group) const;
  Result<> LeaveGroup(const EFI_MAC_ADDRESS& Group) const;

  // A frame that cannot be sent ends with the error that is returned.
  Result<> Transmit(Owned<IP4_SEND_TOKEN> Frame, const EFI_MAC_ADDRESS& Destination);
  void FinishSentFrames();

  // Asks for the next frame, unless that is done already. TakeFrame gives it when it has come.
  Result<> StartInterfaceReceive();
  Result<PacketBuffer> TakeFrame();

 private:
  EFI_MANAGED_NETWORK_CONFIG_DATA Configuration{.ProtocolTypeFilter = ETHERNET_HEADER::Ipv4,
                                                .EnableUnicastReceive = true,
                                                .EnableMulticastReceive = true,
                                                .EnableBroadcastReceive = true,
                                                .FlushQueuesOnReset = true};
  EFI_SIMPLE_NETWORK_MODE CardMode{};
  OwningList<IP4_SEND_TOKEN> SentFrames;
  Completion Received;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN ReceiveToken{};
  bool Receiving = false;
  // Last, so that the child is gone before the tokens that it may still hold.
  ServiceChild<EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL, EFI_MANAGED_NETWORK_PROTOCOL> Mnp;
};
