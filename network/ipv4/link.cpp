// Sending, cancelling and receiving frames through the managed network.
#include "network/ipv4/link.h"

#include "network/ipv4/interface.h"

namespace {

// Moves frames between the managed network and the IPv4 driver. Create makes a frame that shares
// its datagram, and Transmit puts it in SentFrames and passes it on. FinishSentFrames later ends
// those whose event is marked. Each end is noted in the datagram, whose destructor completes the
// user's token once no frame refers to it. On the receiving side there is one token:
// StartInterfaceReceive hands it over, and TakeFrame has to collect the result before it can be
// handed over again.
static_assert(sizeof(PACKET_FRAGMENT) == sizeof(EFI_MANAGED_NETWORK_FRAGMENT_DATA));

Result<> Tolerate(EFI_STATUS Harmless, EFI_STATUS Status) { return Status == Harmless ? EFI_SUCCESS : Status; }

}  // namespace

IP4_TRANSMIT_WRAP::~IP4_TRANSMIT_WRAP() {
  // IPsec gets its loan back and the datagram leaves its list before the signal, so a user who
  // sends with the same event at once finds no trace of the old datagram.
  IpsecData = {};
  Unlink();
  if (!Token) return;
  Token->Status = Status;
  SignalUser(Token->Event);
}

void IP4_TRANSMIT_WRAP::CancelQueuedFrames(EFI_STATUS Reason) {
  // The last frame to go may hold the last reference to this datagram. The loop starts its search
  // afresh each time, as Cancel can destroy the frame.
  Shared<IP4_TRANSMIT_WRAP> KeepAlive{this};
  while (auto* Frame = FindUncancelledFrame()) Frame->Cancel(Reason);
}

IP4_SEND_TOKEN* IP4_TRANSMIT_WRAP::FindUncancelledFrame() const {
  return Frames.FindIf([](const auto& Frame) { return !Frame.Cancelled; });
}

Result<Owned<IP4_SEND_TOKEN>> IP4_SEND_TOKEN::Create(IP4_TRANSMIT_WRAP& Datagram, const IP4_HEADER& Header,
                                                     PacketView Data) {
  size_t DataFragments = Data.CountFragments();
  // The record already has room for one fragment, which the header takes. Data in 3 fragments
  // therefore adds 3 entries and makes a table of 4.
  void* Block = TRY(AllocatePool(sizeof(IP4_SEND_TOKEN) + DataFragments * sizeof(PACKET_FRAGMENT)));
  Owned Frame{new (Block) IP4_SEND_TOKEN};
  TRY(Frame->Sent.Create());
  Frame->Datagram = Shared{&Datagram};
  Datagram.Frames.Append(*Frame);
  // Sealing comes before the two uses of the header below, which take its total length and its
  // wire bytes.
  Frame->Header = Header.SealedFor(Data.size());
  Frame->MnpToken = {Frame->Sent.Get(), EFI_NOT_READY, {.TxData = &Frame->TxData}};
  Frame->TxData = {.DestinationAddress = &Frame->Destination,
                   .ProtocolType = ETHERNET_HEADER::Ipv4,
                   .DataLength = Frame->Header.TotalLength,
                   .FragmentCount = static_cast<uint16_t>(1 + DataFragments)};

  std::span Table{reinterpret_cast<PACKET_FRAGMENT*>(Frame->TxData.FragmentTable), 1 + DataFragments};
  Table.front() = FragmentOf(Frame->Header.Wire());
  Data.ExportPacketFragments(Table.subspan(1));
  return Frame;
}

// The frame must be in an owning list, and is gone when this returns.
void IP4_SEND_TOKEN::Finish(EFI_STATUS Outcome) {
  Datagram->NoteOutcome(Outcome);
  OwningList<IP4_SEND_TOKEN>::Remove(*this);
}

void IP4_SEND_TOKEN::Cancel(EFI_STATUS Reason) {
  // Set first, so that a frame which cannot end now is not found by CancelQueuedFrames again.
  Cancelled = true;
  if (Queue) return Queue->Withdraw(*this, Reason);
  if (Mnp && !Sent.IsMarked()) Mnp->Cancel(Mnp, &MnpToken);
  // If the managed network has not let go of the frame yet, it stays in SentFrames until
  // FinishSentFrames meets its marked event.
  if (Sent.IsMarked()) Finish(MnpToken.Status);
}

Result<> Ip4Link::Open(EFI_HANDLE Controller) {
  TRY(Received.Create());
  Mnp = TRY(decltype(Mnp)::Create(Controller));
  TRY(Mnp->Configure(Protocol(), &Configuration));
  TRY(Mnp->GetModeData(Protocol(), nullptr, &CardMode));
  // A frame must hold the whole header record and at least one fragment unit, or fragmenting could
  // make no progress.
  bool HasRoomForData = CardMode.MaxPacketSize >= sizeof(IP4_HEADER) + FragmentUnit;
  return HasRoomForData && CardMode.HwAddressSize <= sizeof(EFI_MAC_ADDRESS) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

Ip4Link::~Ip4Link() {
  if (!Mnp) return;
  // A null token cancels all that are outstanding.
  Mnp->Cancel(Protocol(), nullptr);
  Ignore(TakeFrame());  // one that came at the last moment goes back
}

Result<> Ip4Link::RefreshMode() { return Tolerate(EFI_NOT_STARTED, Mnp->GetModeData(Protocol(), nullptr, &CardMode)); }

void Ip4Link::SetPromiscuous(bool Wanted) {
  if (Wanted == IsPromiscuous()) return;
  Configuration.EnablePromiscuousReceive = Wanted;
  // IsPromiscuous reads this field, so a refused change is taken back.
  if (Failed(Mnp->Configure(Protocol(), &Configuration))) Configuration.EnablePromiscuousReceive = !Wanted;
}

Result<EFI_MAC_ADDRESS> Ip4Link::MapMulticastToMac(uint32_t Group) const {
  EFI_IP_ADDRESS Address{};
  Address.v4 = ToAddress(Group);
  EFI_MAC_ADDRESS Mac{};
  TRY(Mnp->McastIpToMac(Protocol(), false, &Address, &Mac));
  return Mac;
}

// Joining twice counts as success, as does leaving a group that was not joined.
Result<> Ip4Link::JoinGroup(const EFI_MAC_ADDRESS& Group) const {
  return Tolerate(EFI_ALREADY_STARTED, Mnp->Groups(Protocol(), true, &Group));
}

Result<> Ip4Link::LeaveGroup(const EFI_MAC_ADDRESS& Group) const {
  return Tolerate(EFI_NOT_FOUND, Mnp->Groups(Protocol(), false, &Group));
}

Result<> Ip4Link::Transmit(Owned<IP4_SEND_TOKEN> Outgoing, const EFI_MAC_ADDRESS& Destination) {
  // The list owns the frame before the managed network sees it, so Finish can remove it on failure
  // as on success.
  IP4_SEND_TOKEN& Frame = SentFrames.Append(std::move(Outgoing));
  Frame.Queue = nullptr;
  Frame.Mnp = Protocol();
  Frame.Destination = Destination;
  Frame.TxData.SourceAddress = &CardMode.CurrentAddress;
  EFI_STATUS Status = Mnp->Transmit(Protocol(), &Frame.MnpToken);
  if (Failed(Status)) Frame.Finish(Status);
  return Status;
}

void Ip4Link::FinishSentFrames() {
  for (IP4_SEND_TOKEN& Frame : SentFrames)
    if (Frame.Sent.IsMarked()) Frame.Finish(Frame.MnpToken.Status);
}

Result<> Ip4Link::StartInterfaceReceive() {
  if (Receiving) return {};
  Received.Reset();
  ReceiveToken = {Received.Get(), EFI_NOT_READY, {}};
  // Set before the call, because the frame may arrive before Receive returns and TakeFrame would
  // then refuse it.
  Receiving = true;
  EFI_STATUS Status = Mnp->Receive(Protocol(), &ReceiveToken);
  if (Failed(Status)) Receiving = false;
  return Status;
}

Result<PacketBuffer> Ip4Link::TakeFrame() {
  if (!Receiving || !Received.IsMarked()) return EFI_NOT_READY;
  // Cleared even if the status is an error, so that the next frame can be asked for.
  Receiving = false;
  TRY(ReceiveToken.Status);
  const EFI_MANAGED_NETWORK_RECEIVE_DATA* Frame = ReceiveToken.Packet.RxData;
  if (!Frame) return EFI_DEVICE_ERROR;
  return PacketBuffer::Borrow(WritableBytesAt(Frame->PacketData, Frame->DataLength), Frame->RecycleEvent);
}
