// An interface's address, and the resolution of its next hops.
#include "network/ipv4/interface.h"

// Keeps one address and mask, tells how a destination relates to them, and sends frames to their
// next hops. A unicast next hop needs a MAC address from ARP; while that is unknown, the frame
// waits in a queue of its next hop. ARP's answer marks the queue's event, and SendResolvedQueues
// then hands the frames to the link. A change of address ends the frames that still wait.
bool CheckStationAddress(uint32_t Address, uint32_t Mask) {
  if (Mask == 0) return Address == 0;
  return CountMaskBits(Mask) && IsHostClass(Address) && CheckIpv4Unicast(Address, Mask);
}

IP4_ARP_QUEUE::~IP4_ARP_QUEUE() {
  while (auto* Frame = Frames.First()) Frame->Finish(EFI_ABORTED);
  // ARP still holds pointers to NextHop, Mac and the event of an unanswered request. A marked
  // event means that the request is over.
  if (Resolved.Get() && !Resolved.IsMarked()) Arp->Cancel(Arp, &NextHop, Resolved.Get());
}

void IP4_ARP_QUEUE::Withdraw(IP4_SEND_TOKEN& Frame, EFI_STATUS Reason) {
  Frame.Finish(Reason);
  // Removal destroys this queue, so nothing may follow it. A queue that SendResolvedQueues has
  // taken out of the list is not linked, and is left to that method.
  if (Frames.empty() && IsLinked()) OwningList<IP4_ARP_QUEUE>::Remove(*this);
}

Result<> Ip4Interface::SetInterfaceAddress(uint32_t NewAddress, uint32_t NewMask) {
  decltype(Arp) NewArp;
  if (NewAddress != 0) {
    NewArp = TRY(decltype(Arp)::Create(Controller));
    EFI_IPv4_ADDRESS OnWire = ToAddress(NewAddress);
    EFI_ARP_CONFIG_DATA Settings{
        .SwAddressType = ETHERNET_HEADER::Ipv4, .SwAddressLength = sizeof OnWire, .StationAddress = &OnWire};
    TRY(NewArp->Configure(NewArp.Get(), &Settings));
  }
  // The queues go before the old ARP child, because their destructors cancel requests through it.
  // Whatever can fail has been done by now.
  ArpQueues.Clear();
  Arp = std::move(NewArp);
  Station = NewAddress;
  SubnetMask = NewMask;
  Configured = true;
  return {};
}

CAST_TYPE Ip4Interface::GetCastTypeForInterface(uint32_t Destination) const {
  if (Destination == Station) return CAST_TYPE::LocalHost;
  return Destination == (Station | ~SubnetMask) ? CAST_TYPE::SubnetBroadcast : CAST_TYPE::NotOurs;
}

Result<> Ip4Interface::SendFrameOnInterface(Owned<IP4_SEND_TOKEN> Frame, uint32_t NextHop) {
  if (NextHop == LimitedBroadcast) return Link.Transmit(std::move(Frame), Link.Mode().BroadcastAddress);
  if (IsMulticast(NextHop)) {
    EFI_MAC_ADDRESS Group = TRY(Link.MapMulticastToMac(NextHop));
    return Link.Transmit(std::move(Frame), Group);
  }
  if (!Arp) return EFI_NO_MAPPING;

  EFI_IPv4_ADDRESS Neighbour = ToAddress(NextHop);
  EFI_MAC_ADDRESS Mac{};
  // The first question has no event, so an address that ARP already knows needs no queue.
  if (EFI_STATUS Status = Arp->Request(Arp.Get(), &Neighbour, nullptr, &Mac); Status != EFI_NOT_READY) {
    TRY(Status);
    return Link.Transmit(std::move(Frame), Mac);
  }
  IP4_ARP_QUEUE* Queue = TRY(QueueFor(Neighbour));
  Queue->Frames.Append(std::move(Frame)).Queue = Queue;
  return {};
}

Result<IP4_ARP_QUEUE*> Ip4Interface::QueueFor(EFI_IPv4_ADDRESS NextHop) {
  if (auto* Queue = ArpQueues.FindIf([&](const auto& Waiting) { return Waiting.NextHop == NextHop; })) return Queue;

  auto Queue = TRY(Make<IP4_ARP_QUEUE>(Arp.Get(), NextHop));
  TRY(Queue->Resolved.Create());
  // ARP may write to Mac and signal the event later, so the queue must not move in memory from
  // here on.
  EFI_STATUS Status = Arp->Request(Arp.Get(), &Queue->NextHop, Queue->Resolved.Get(), &Queue->Mac);
  if (Status != EFI_NOT_READY) {
    TRY(Status);
    BootServices->SignalEvent(Queue->Resolved.Get());  // the answer came between our two questions
  }
  return &ArpQueues.Append(std::move(Queue));
}

IP4_ARP_QUEUE* Ip4Interface::FindResolvedQueue() const {
  return ArpQueues.FindIf([](const auto& Queue) { return Queue.Resolved.IsMarked(); });
}

void Ip4Interface::SendResolvedQueues() {
  // Ending a frame can release its datagram and signal a user, so the interface holds itself until
  // the loop is done.
  Shared<Ip4Interface> KeepAlive{this};
  while (auto* Resolved = FindResolvedQueue()) {
    auto Queue = ArpQueues.Remove(*Resolved);
    while (auto* Frame = Queue->Frames.First()) {
      if (Queue->Mac == EFI_MAC_ADDRESS{}) {
        Frame->Finish(EFI_NO_MAPPING);
      } else {
        Ignore(Link.Transmit(Queue->Frames.Remove(*Frame), Queue->Mac));  // the datagram has the outcome
      }
    }
  }
}
