// Asking for neighbours, remembering them and answering them.
#include "firmware/services/network/arp.h"

#include "firmware/services/network/deferred_calls.h"

namespace {

constexpr uint64_t DefaultEntryTicks = 300 * TicksPerSecond;
constexpr uint32_t DefaultRetries = 2;
constexpr uint64_t DefaultTryTicks = TicksPerSecond;
constexpr size_t MaxNeighbours = 64;

// The answer that says there is none.
constexpr ETHERNET_ADDRESS NoMac{};

EFI_IPv4_ADDRESS AddressAt(const void* Pointer) { return *static_cast<const EFI_IPv4_ADDRESS*>(Pointer); }

void StoreMac(void* Pointer, ETHERNET_ADDRESS Mac) { *static_cast<ETHERNET_ADDRESS*>(Pointer) = Mac; }

}  // namespace

ArpStation::ArpStation(Link& Network)
    : EFI_ARP_PROTOCOL{.Configure = Thunk<&ArpStation::Configure>,
                       .Add = Always<EFI_UNSUPPORTED>,
                       .Find = Always<EFI_UNSUPPORTED>,
                       .Delete = Always<EFI_UNSUPPORTED>,
                       .Flush = Always<EFI_UNSUPPORTED>,
                       .Request = Thunk<&ArpStation::Request>,
                       .Cancel = Thunk<&ArpStation::Cancel>},
      Network(Network) {
  Network.Listeners.Append(*this);
}

size_t ArpStation::EndWaits(ETHERNET_ADDRESS Answer, auto Matches) {
  return Waiters.EraseIf([&](const WAITER& Waiter) {
    if (!Matches(Waiter)) return false;
    StoreMac(Waiter.Answer, Answer);
    BootServices->SignalEvent(Waiter.Done);
    return true;
  });
}

Result<> ArpStation::Configure(const EFI_ARP_CONFIG_DATA* ConfigData) {
  RaisedTpl Lock{TPL_CALLBACK};
  if (!ConfigData) {
    Reset();
    return {};
  }
  if (!ConfigData->StationAddress || ConfigData->SwAddressLength == 0) return EFI_INVALID_PARAMETER;
  if (ConfigData->SwAddressType != ETHERNET_HEADER::Ipv4 || ConfigData->SwAddressLength != sizeof(EFI_IPv4_ADDRESS))
    return EFI_UNSUPPORTED;
  auto Address = AddressAt(ConfigData->StationAddress);
  if (Settings && Settings->Address != Address) return EFI_ACCESS_DENIED;
  Settings = {
      .Address = Address,
      .EntryTicks = ConfigData->EntryTimeOut ? ConfigData->EntryTimeOut : DefaultEntryTicks,
      .Retries = ConfigData->RetryCount ? ConfigData->RetryCount : DefaultRetries,
      .TryTicks = ConfigData->RetryTimeOut ? ConfigData->RetryTimeOut : DefaultTryTicks,
  };
  return {};
}

void ArpStation::Reset() {
  Settings.reset();
  Neighbours.Clear();
  if (EndWaits(NoMac, [](const WAITER&) { return true; })) RunDeferredCalls();
}

Result<> ArpStation::Request(const void* TargetAddress, EFI_EVENT Resolved, void* TargetMac) {
  if (!TargetMac) return EFI_INVALID_PARAMETER;
  if (!Settings) return EFI_NOT_STARTED;
  RaisedTpl Lock{TPL_CALLBACK};
  auto Address = TargetAddress ? AddressAt(TargetAddress) : InternetBroadcast;
  NEIGHBOUR* Neighbour = FindNeighbour(Address);
  auto Known = Address == InternetBroadcast ? EthernetBroadcast : Neighbour ? Neighbour->Mac : std::nullopt;
  StoreMac(TargetMac, Known.value_or(NoMac));
  if (Known) {
    if (Resolved) BootServices->SignalEvent(Resolved);
    return {};
  }
  if (!Neighbour) Ask(*TRY(AddNeighbour(Address)));
  if (Resolved) TRY(Waiters.Append({Address, Resolved, TargetMac}));
  return EFI_NOT_READY;
}

Result<> ArpStation::Cancel(const void* TargetAddress, EFI_EVENT Resolved) {
  if (!TargetAddress != !Resolved) return EFI_INVALID_PARAMETER;
  if (!Settings) return EFI_NOT_STARTED;
  RaisedTpl Lock{TPL_CALLBACK};
  size_t Ended = EndWaits(NoMac, [&](const WAITER& Waiter) {
    return !Resolved || (Waiter.Done == Resolved && Waiter.Address == AddressAt(TargetAddress));
  });
  // Nobody is asked any longer for whom nobody waits.
  for (NEIGHBOUR& Neighbour : Neighbours)
    if (!Neighbour.Mac && !Waiters.FindIf([&](const WAITER& Waiter) { return Waiter.Address == Neighbour.Address; }))
      Neighbours.Remove(Neighbour);
  RunDeferredCalls();
  return Ended ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void ArpStation::OnFrame(const RECEIVED_FRAME& Frame) {
  if (!Settings || Frame.Header.Type != ETHERNET_HEADER::Arp) return;
  if (Frame.Header.Destination != EthernetBroadcast && Frame.Header.Destination != Network.Card.Address()) return;
  auto Packet = ReadAt<ARP_PACKET>(Frame.Payload);
  if (!Packet || !Packet->IsIpv4OverEthernet() || Packet->SenderMac.IsGroup() || Packet->SenderMac == NoMac) return;

  bool IsForUs = Packet->TargetAddress == Settings->Address;
  bool IsProbe = Packet->SenderAddress == EFI_IPv4_ADDRESS{};  // RFC 5227
  NEIGHBOUR* Sender = FindNeighbour(Packet->SenderAddress);
  if (!Sender && IsForUs && !IsProbe) Sender = OrEmpty(AddNeighbour(Packet->SenderAddress));
  if (Sender) Learn(*Sender, Packet->SenderMac);
  if (IsForUs && Packet->Operation == ARP_PACKET::Request)
    Ignore(Send(ARP_PACKET::Reply, Packet->SenderMac, Packet->SenderAddress));
}

void ArpStation::OnTimeOut(NEIGHBOUR& Neighbour) {
  if (!Neighbour.Mac && Neighbour.Retries++ < Settings->Retries) return Ask(Neighbour);
  EndWaits(NoMac, [&](const WAITER& Waiter) { return Waiter.Address == Neighbour.Address; });
  Neighbours.Remove(Neighbour);
}

ArpStation::NEIGHBOUR* ArpStation::FindNeighbour(EFI_IPv4_ADDRESS Address) const {
  return Neighbours.FindIf([&](const NEIGHBOUR& Each) { return Each.Address == Address; });
}

Result<ArpStation::NEIGHBOUR*> ArpStation::AddNeighbour(EFI_IPv4_ADDRESS Address) {
  if (Neighbours.Count() == MaxNeighbours) {
    NEIGHBOUR* Oldest = Neighbours.FindIf([](const NEIGHBOUR& Each) { return Each.Mac.has_value(); });
    if (!Oldest) return EFI_OUT_OF_RESOURCES;
    Neighbours.Remove(*Oldest);
  }
  auto Added = TRY(Make<NEIGHBOUR>());
  Added->Owner = this;
  Added->Address = Address;
  Added->Timer = TRY(Event::Create<&NEIGHBOUR::OnTimer>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Added.Get()));
  return &Neighbours.Append(std::move(Added));
}

void ArpStation::Ask(NEIGHBOUR& Neighbour) const {
  Ignore(Neighbour.Timer.SetTimer(TimerRelative, Settings->TryTicks));
  Ignore(Send(ARP_PACKET::Request, NoMac, Neighbour.Address));
}

void ArpStation::Learn(NEIGHBOUR& Neighbour, ETHERNET_ADDRESS Mac) {
  Neighbour.Mac = Mac;
  Ignore(Neighbour.Timer.SetTimer(TimerRelative, Settings->EntryTicks));
  EndWaits(Mac, [&](const WAITER& Waiter) { return Waiter.Address == Neighbour.Address; });
}

Result<> ArpStation::Send(ARP_PACKET::OPERATION Operation, ETHERNET_ADDRESS TargetMac,
                          EFI_IPv4_ADDRESS TargetAddress) const {
  ETHERNET_ADDRESS Own = Network.Card.Address();
  ByteWriter Frame =
      Network.BeginFrame({TargetMac == NoMac ? EthernetBroadcast : TargetMac, Own, ETHERNET_HEADER::Arp});
  TRY(Frame.Write(ARP_PACKET{.Operation = Operation,
                             .SenderMac = Own,
                             .SenderAddress = Settings->Address,
                             .TargetMac = TargetMac,
                             .TargetAddress = TargetAddress}));
  return Network.SendFrame(Frame);
}
