// Filtering, queueing and sending the frames of one managed-network child.
#include "firmware/services/network/managed_network.h"

#include "firmware/services/network/deferred_calls.h"
#include "platform/base/ipv4_address.h"

namespace {

// Serves one client of the managed network protocol on a shared link. OnFrame filters what the
// link hears, Enqueue copies it into Waiting, and Deliver pairs the oldest copy with the oldest
// receive token. The copy then stays in Lent until the client signals its recycle event, whereupon
// OnRecycled keeps it as a spare or frees it. Sending is synchronous: the token is completed
// before Transmit returns. Lent and Spares change at TPL_NOTIFY because the recycle notification
// runs at that level and could otherwise break in halfway.
constexpr size_t MaxWaiting = 256;
constexpr size_t MaxSpares = 64;

// In front of a frame, so that what follows its header is aligned.
constexpr uint8_t Padding[2] = {};

// The status is stored first because the client's notification may run inside SignalEvent and may
// reuse the token at once. Callers therefore leave the token alone afterwards.
void Complete(EFI_MANAGED_NETWORK_COMPLETION_TOKEN& Request, EFI_STATUS Status) {
  Request.Status = Status;
  BootServices->SignalEvent(Request.Event);
}

std::span<const EFI_MANAGED_NETWORK_FRAGMENT_DATA> FragmentsOf(const EFI_MANAGED_NETWORK_TRANSMIT_DATA& Data) {
  return {Data.FragmentTable, Data.FragmentCount};
}

// There are two forms. With a destination address the fragments are payload alone, so HeaderLength
// is 0 and fragments of 600 and 900 bytes need a DataLength of 1500. Without one they begin with a
// finished Ethernet header, which must lie whole in the first fragment, as SendOn reads it from
// there.
bool IsWellFormed(const EFI_MANAGED_NETWORK_TRANSMIT_DATA& Data, uint32_t Mtu) {
  // Summed in 64 bits, so that several 32-bit lengths cannot wrap around to the expected total.
  uint64_t Total = 0;
  for (auto [Length, Buffer] : FragmentsOf(Data)) {
    if (Length == 0 || !Buffer) return false;
    Total += Length;
  }
  if (Total == 0 || Total != uint64_t{Data.HeaderLength} + Data.DataLength || Data.DataLength > Mtu) return false;
  if (Data.DestinationAddress) return Data.HeaderLength == 0;
  return Data.HeaderLength == sizeof(ETHERNET_HEADER) && Data.FragmentTable[0].FragmentLength >= Data.HeaderLength;
}

Result<> SendOn(const Link& Network, const EFI_MANAGED_NETWORK_TRANSMIT_DATA& Data) {
  ETHERNET_HEADER Header{};
  if (Data.DestinationAddress) {
    Header = {ETHERNET_ADDRESS::From(*Data.DestinationAddress),
              Data.SourceAddress ? ETHERNET_ADDRESS::From(*Data.SourceAddress) : Network.Card.Address(),
              Data.ProtocolType};
  } else {
    CopyBytes(WritableBytesOf(Header), BytesAt(Data.FragmentTable[0].FragmentBuffer, Data.HeaderLength));
  }
  ByteWriter Frame = Network.BeginFrame(Header);
  // BeginFrame has already written the client's header, so it is cut from the first fragment: of
  // 60 bytes, 46 follow. The exchange leaves 0 for the later fragments.
  size_t Skipped = Data.HeaderLength;
  for (auto [Length, Buffer] : FragmentsOf(Data))
    TRY(Frame.WriteBytes(BytesAt(Buffer, Length).subspan(std::exchange(Skipped, 0))));
  return Network.SendFrame(Frame);
}

}  // namespace

ManagedNetwork::ManagedNetwork(Link& Network)
    : EFI_MANAGED_NETWORK_PROTOCOL{.GetModeData = Thunk<&ManagedNetwork::GetModeData>,
                                   .Configure = Thunk<&ManagedNetwork::Configure>,
                                   .McastIpToMac = Thunk<&ManagedNetwork::McastIpToMac>,
                                   .Groups = Thunk<&ManagedNetwork::Groups>,
                                   .Transmit = Thunk<&ManagedNetwork::Transmit>,
                                   .Receive = Thunk<&ManagedNetwork::Receive>,
                                   .Cancel = Thunk<&ManagedNetwork::Cancel>,
                                   .Poll = Thunk<&ManagedNetwork::Poll>},
      Network(Network) {
  Network.Listeners.Append(*this);
}

ManagedNetwork::~ManagedNetwork() {
  Reset();
  // The client may still hold these copies, so they outlive the instance. Without an owner,
  // OnRecycled frees them.
  for (FRAME_COPY& Copy : Lent) Copy.Owner = nullptr;
}

Result<> ManagedNetwork::GetModeData(EFI_MANAGED_NETWORK_CONFIG_DATA* ConfigData,
                                     EFI_SIMPLE_NETWORK_MODE* ModeData) const {
  RaisedTpl Lock{TPL_CALLBACK};
  if (ConfigData) *ConfigData = Config.value_or(EFI_MANAGED_NETWORK_CONFIG_DATA{});
  if (ModeData) *ModeData = Network.Card.Mode();
  // Both outputs are filled in even when this reports EFI_NOT_STARTED; the configuration is then
  // all zero.
  return Config ? EFI_SUCCESS : EFI_NOT_STARTED;
}

Result<> ManagedNetwork::Configure(const EFI_MANAGED_NETWORK_CONFIG_DATA* ConfigData) {
  if (ConfigData && ConfigData->EnableReceiveTimestamps) return EFI_UNSUPPORTED;
  RaisedTpl Lock{TPL_CALLBACK};
  if (!ConfigData) {
    Reset();
    return {};
  }
  // A new configuration leaves joined groups, waiting frames and pending receivers in place;
  // passing null is what drops them.
  Config = *ConfigData;
  Network.Card.UpdateFilters();
  return {};
}

void ManagedNetwork::Reset() {
  // This goes first, so that UpdateFilters no longer counts this instance as promiscuous, and a
  // client that asks again when its receiver is aborted gets EFI_NOT_STARTED.
  Config.reset();
  Joined.Clear();
  Waiting.Clear();
  WaitingCount = 0;
  Network.Card.UpdateFilters();
  AbortReceivers(nullptr);
}

// RFC 1112, 6.4 and RFC 2464, 7.
Result<> ManagedNetwork::McastIpToMac(bool IsIpv6, const EFI_IP_ADDRESS* Group, EFI_MAC_ADDRESS* Mac) const {
  if (!Group || !Mac) return EFI_INVALID_PARAMETER;
  // The address is a union, so the same bytes serve both families. For IPv4 just 23 bits of the
  // group fit into the result: a second octet of 129 becomes 1, and 32 groups share each Ethernet
  // address.
  const uint8_t* Octets = Group->v6.Addr;
  if (IsIpv6 ? Octets[0] != 0xFF : !IsMulticast(ToNumber(Group->v4))) return EFI_INVALID_PARAMETER;
  if (!Config) return EFI_NOT_STARTED;
  *Mac = IsIpv6 ? EFI_MAC_ADDRESS{0x33, 0x33, Octets[12], Octets[13], Octets[14], Octets[15]}
                : EFI_MAC_ADDRESS{0x01, 0x00, 0x5E, static_cast<uint8_t>(Octets[1] & 0x7F), Octets[2], Octets[3]};
  return {};
}

Result<> ManagedNetwork::Groups(bool Join, const EFI_MAC_ADDRESS* Mac) {
  // Leaving without an address means leaving every group, but joining needs one, and it must be a
  // group address.
  if (Mac ? !ETHERNET_ADDRESS::From(*Mac).IsGroup() : Join) return EFI_INVALID_PARAMETER;
  if (!Config) return EFI_NOT_STARTED;
  if (!Config->EnableMulticastReceive) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  if (!Mac) {
    Joined.Clear();
    return {};
  }
  auto Group = ETHERNET_ADDRESS::From(*Mac);
  if (Join) return Joined.Contains(Group) ? EFI_ALREADY_STARTED : Joined.Append(Group);
  return Joined.EraseIf([&](ETHERNET_ADDRESS Each) { return Each == Group; }) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<> ManagedNetwork::Transmit(Token* Request) const {
  if (!Request || !Request->Event || !Request->Packet.TxData) return EFI_INVALID_PARAMETER;
  if (!Config) return EFI_NOT_STARTED;
  if (!IsWellFormed(*Request->Packet.TxData, Network.Card.Mtu())) return EFI_INVALID_PARAMETER;
  RaisedTpl Lock{TPL_CALLBACK};
  // A failed send shows in the token's status, while the call itself still returns success.
  Complete(*Request, SendOn(Network, *Request->Packet.TxData).Status());
  RunDeferredCalls();
  return {};
}

// Runs no deferred calls: a receiver that asks again from within one would nest as deep as the queue is long.
Result<> ManagedNetwork::Receive(Token* Request) {
  if (!Request || !Request->Event) return EFI_INVALID_PARAMETER;
  if (!Config) return EFI_NOT_STARTED;
  RaisedTpl Lock{TPL_CALLBACK};
  // Compared by event, so a second token with the same event is refused as well as the same token
  // twice.
  if (Receivers.FindIf([&](Token* Each) { return Each->Event == Request->Event; })) return EFI_ACCESS_DENIED;
  TRY(Receivers.Append(Request));
  Deliver();
  return {};
}

Result<> ManagedNetwork::Cancel(Token* Request) {
  if (!Config) return EFI_NOT_STARTED;
  RaisedTpl Lock{TPL_CALLBACK};
  // The abort stands on the left so that it also runs for a null request, which cancels all
  // receivers and succeeds even if there were none.
  return AbortReceivers(Request) || !Request ? EFI_SUCCESS : EFI_NOT_FOUND;
}

bool ManagedNetwork::AbortReceivers(Token* Only) {
  size_t Aborted = Receivers.EraseIf([&](Token* Each) {
    if (Only && Each != Only) return false;
    Each->Packet.RxData = nullptr;
    Complete(*Each, EFI_ABORTED);
    return true;
  });
  RunDeferredCalls();
  return Aborted != 0;
}

Result<> ManagedNetwork::Poll() const {
  if (!Config) return EFI_NOT_STARTED;
  RaisedTpl Lock{TPL_CALLBACK};
  return Network.Card.Poll();
}

void ManagedNetwork::OnFrame(const RECEIVED_FRAME& Frame) {
  // A filter of 0 lets every protocol type through.
  if (!Config || (Config->ProtocolTypeFilter != 0 && Config->ProtocolTypeFilter != Frame.Header.Type)) return;
  if (!IsPromiscuous() && !IsAddressedTo(Frame.Header.Destination)) return;
  // A frame that cannot be queued is dropped, so with 256 waiting it is the newest that is lost.
  if (Enqueue(Frame)) Deliver();
}

bool ManagedNetwork::IsAddressedTo(ETHERNET_ADDRESS Destination) const {
  // Broadcast is a group address too. Tested later, it would count as a group that nobody has
  // joined.
  if (Destination == EthernetBroadcast) return Config->EnableBroadcastReceive;
  if (Destination.IsGroup()) return Config->EnableMulticastReceive && Joined.Contains(Destination);
  return Config->EnableUnicastReceive && Destination == Network.Card.Address();
}

Result<> ManagedNetwork::Enqueue(const RECEIVED_FRAME& Frame) {
  if (WaitingCount == MaxWaiting) return EFI_OUT_OF_RESOURCES;
  auto Copy = TRY(TakeSpare());
  size_t Length = sizeof Frame.Header + Frame.Payload.size();
  Copy->Content.Clear();
  TRY(Copy->Content.Reserve(sizeof Padding + Length));
  for (ByteView Piece : {BytesOf(Padding), BytesOf(Frame.Header), Frame.Payload}) TRY(Copy->Content.AppendAll(Piece));

  // The description points into Content, which must not grow or move from here until the client
  // has returned the copy.
  uint8_t* Start = Copy->Content.data() + sizeof Padding;
  ETHERNET_ADDRESS Destination = Frame.Header.Destination;
  bool IsBroadcast = Destination == EthernetBroadcast;
  // A group frame heard only through promiscuous mode is flagged as promiscuous, not as multicast.
  bool IsJoined = !IsBroadcast && Joined.Contains(Destination);
  Copy->Description = {
      .RecycleEvent = Copy->Recycled.Get(),
      .PacketLength = static_cast<uint32_t>(Length),
      .HeaderLength = sizeof Frame.Header,
      .AddressLength = sizeof Destination,
      .DataLength = static_cast<uint32_t>(Frame.Payload.size()),
      .BroadcastFlag = IsBroadcast,
      .MulticastFlag = IsJoined,
      .PromiscuousFlag = !IsBroadcast && !IsJoined && Destination != Network.Card.Address(),
      .ProtocolType = Frame.Header.Type,
      .DestinationAddress = Start + offsetof(ETHERNET_HEADER, Destination),
      .SourceAddress = Start + offsetof(ETHERNET_HEADER, Source),
      .MediaHeader = Start,
      .PacketData = Start + sizeof Frame.Header,
  };
  Waiting.Append(std::move(Copy));
  ++WaitingCount;
  return {};
}

Result<Owned<ManagedNetwork::FRAME_COPY>> ManagedNetwork::TakeSpare() {
  RaisedTpl Lock{TPL_NOTIFY};
  if (FRAME_COPY* Spare = Spares.Last()) {
    --SpareCount;
    return Spares.Remove(*Spare);
  }
  auto Copy = TRY(Make<FRAME_COPY>());
  Copy->Owner = this;
  // The event holds the copy's address, so the copy has to stay where it is and travels between
  // the lists by its node.
  Copy->Recycled = TRY(Event::Create<&FRAME_COPY::OnRecycled>(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Copy.Get()));
  return Copy;
}

void ManagedNetwork::Deliver() {
  while (!Receivers.empty() && !Waiting.empty()) {
    // Holds back the client's notifications at TPL_NOTIFY and below until the pair is settled. A
    // client that recycles the frame or reuses the token at once then finds the copy in Lent and
    // the token gone from Receivers. The lock is taken anew for each frame, so they run in
    // between.
    RaisedTpl Lock{TPL_NOTIFY};
    FRAME_COPY& Copy = *Waiting.First();
    Lent.Append(Copy);
    --WaitingCount;
    Token& Request = *Receivers.Take(0);
    Request.Packet.RxData = &Copy.Description;
    Complete(Request, EFI_SUCCESS);
  }
}

void ManagedNetwork::FRAME_COPY::OnRecycled() {
  // Lent does not own its copies, so the copy takes charge of itself here. Unless it moves on to
  // Spares, it is freed on return.
  Owned<FRAME_COPY> Self{this};
  if (!Owner || Owner->SpareCount == MaxSpares) return;
  ++Owner->SpareCount;
  Owner->Spares.Append(std::move(Self));
}
