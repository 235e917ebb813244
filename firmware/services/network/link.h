// A network card as its users share it: one link for the untagged frames and one for each VLAN. Everything here runs
// at TPL_CALLBACK.
#pragma once

#include "platform/base/event.h"
#include "platform/base/internet.h"
#include "platform/base/list.h"
#include "platform/uefi/adapter_information.h"
#include "platform/uefi/simple_network.h"
#include "platform/uefi/vlan_config.h"

// Without its tag. The payload holds only during the call.
struct RECEIVED_FRAME {
  ETHERNET_HEADER Header;
  ByteView Payload;
};

// Hears every frame of its link, whoever it is for.
class FrameListener : public ListNode<FrameListener> {
 public:
  virtual void OnFrame(const RECEIVED_FRAME& Frame) = 0;
  virtual bool IsPromiscuous() const { return false; }

 protected:
  ~FrameListener() = default;
};

class Link;

class SharedCard {
 public:
  ~SharedCard();

  // The adapter information is optional.
  Result<> Start(EFI_SIMPLE_NETWORK_PROTOCOL& Network, EFI_ADAPTER_INFORMATION_PROTOCOL* Information);

  // Hands the waiting frames to the listeners. EFI_NOT_READY when there were none.
  Result<> Poll();

  ETHERNET_ADDRESS Address() const { return ETHERNET_ADDRESS::From(Card->Mode->CurrentAddress); }
  uint32_t Mtu() const;
  EFI_SIMPLE_NETWORK_MODE Mode() const;

  // To be called when a listener's IsPromiscuous has changed.
  void UpdateFilters() const;

 private:
  friend class Link;

  Result<> RouteInterrupt(EFI_EVENT Target) const;
  Result<ByteView> ReceiveFrame();
  Result<> Distribute(ByteView Frame) const;
  Result<> Transmit(ByteSpan Frame) const;

  EFI_SIMPLE_NETWORK_PROTOCOL* Card = nullptr;
  EFI_ADAPTER_INFORMATION_PROTOCOL* Adapter = nullptr;
  Event PollEvent;  // the card's interrupt, or a timer where it has none
  List<Link> Links;
  Bytes Incoming;
  uint8_t Outgoing[sizeof(ETHERNET_HEADER) + sizeof(VLAN_TAG) + EthernetMtu];
};

class Link : public ListNode<> {
 public:
  Link(SharedCard& Card, uint16_t VlanId) : Card(Card), Vlan{VlanId, 0} { Card.Links.Append(*this); }

  // A frame is begun, written and sent, with no other frame of the card in between.
  ByteWriter BeginFrame(ETHERNET_HEADER Header) const;
  Result<> SendFrame(const ByteWriter& Frame) const { return Card.Transmit(Frame.Written()); }

  SharedCard& Card;
  EFI_VLAN_FIND_DATA Vlan;  // frames go out tagged unless both of its numbers are 0
  List<FrameListener, FrameListener> Listeners;
};
