// Starting and polling a card, and sorting its frames by VLAN.
#include "firmware/services/network/link.h"

#include <algorithm>

#include "firmware/services/network/deferred_calls.h"

namespace {

// Drives one network card for all of its links. Start brings the card up and has Poll run on the
// card's receive interrupt or, failing that, on a periodic timer. Poll reads frames into the one
// Incoming buffer, and Distribute takes off a VLAN tag and passes each frame to the listeners of
// the link with that id. In the other direction BeginFrame writes the headers into the one
// Outgoing buffer, and Transmit holds it until the card is done. As the links share both buffers,
// a payload ends with its OnFrame call and frames are built one at a time.
constexpr uint64_t PollPeriod = 2 * TicksPerMillisecond;
// With a poll every 2 ms, this comes to at most 32,000 frames a second on the timer.
constexpr size_t FramesPerPoll = 64;  // so that a flood leaves time for other work
constexpr size_t FirstBufferSize = 2048;
// 1000 waits of 100 microseconds give the card about 100 ms before Transmit reports EFI_TIMEOUT.
constexpr size_t TransmitWaits = 1000;
constexpr size_t TransmitWaitMicroseconds = 100;

}  // namespace

SharedCard::~SharedCard() {
  if (!Card) return;
  // The adapter must drop the event before it is closed, or it would be left with a dead handle to
  // signal.
  Ignore(RouteInterrupt(nullptr));
  PollEvent.Close();
  Card->Shutdown(Card);
  Card->Stop(Card);
}

Result<> SharedCard::Start(EFI_SIMPLE_NETWORK_PROTOCOL& Network, EFI_ADAPTER_INFORMATION_PROTOCOL* Information) {
  Card = &Network;
  Adapter = Information;
  if (Card->Mode->State == EfiSimpleNetworkStopped) TRY(Card->Start(Card));
  // The state is read anew: a card found stopped has just become started and needs this too, while
  // one found initialized skips both steps.
  if (Card->Mode->State == EfiSimpleNetworkStarted) TRY(Card->Initialize(Card, 0, 0));
  UpdateFilters();
  TRY(Incoming.Resize(FirstBufferSize));
  PollEvent = TRY(Event::Create<&SharedCard::Poll>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  if (RouteInterrupt(PollEvent.Get())) return {};
  return PollEvent.SetTimer(TimerPeriodic, PollPeriod);
}

Result<> SharedCard::RouteInterrupt(EFI_EVENT Target) const {
  if (!Adapter) return EFI_UNSUPPORTED;
  ADAPTER_INFO_RECEIVE_INTERRUPT Interrupt{Target};
  return Adapter->SetInformation(Adapter, &Interrupt.Guid, &Interrupt, sizeof Interrupt);
}

// U-Boot counts the headers into its packet size.
uint32_t SharedCard::Mtu() const { return std::min(Card->Mode->MaxPacketSize, EthernetMtu); }

EFI_SIMPLE_NETWORK_MODE SharedCard::Mode() const {
  uint32_t Interrupts = 0;
  Card->GetStatus(Card, &Interrupts, nullptr);  // brings MediaPresent up to date
  EFI_SIMPLE_NETWORK_MODE Now = *Card->Mode;
  Now.MaxPacketSize = Mtu();
  // A card that cannot sense its medium counts as connected, since its MediaPresent says nothing.
  Now.MediaPresent = Now.MediaPresent || !Now.MediaPresentSupported;
  return Now;
}

// The listeners choose their frames themselves, so it does no harm that U-Boot refuses filters and passes everything.
void SharedCard::UpdateFilters() const {
  uint32_t Wanted = EFI_SIMPLE_NETWORK_RECEIVE_UNICAST | EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST |
                    EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST;
  for (const Link& Each : Links)
    for (const FrameListener& Listener : Each.Listeners)
      if (Listener.IsPromiscuous()) Wanted |= EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS;
  uint32_t Offered = Card->Mode->ReceiveFilterMask;
  Card->ReceiveFilters(Card, Offered & Wanted, Offered & ~Wanted, true, 0, nullptr);
}

Result<> SharedCard::Poll() {
  for (size_t Count = 0; Count < FramesPerPoll; ++Count) {
    auto Frame = ReceiveFrame();
    if (Frame) Ignore(Distribute(*Frame));
    RunDeferredCalls();
    // An empty first round is reported to the caller, but after at least one frame running dry is
    // the normal end.
    if (!Frame) return Count == 0 ? Frame.Status() : EFI_SUCCESS;
  }
  return {};
}

Result<ByteView> SharedCard::ReceiveFrame() {
  size_t Size = Incoming.size();
  EFI_STATUS Status = Card->Receive(Card, nullptr, &Size, Incoming.data(), nullptr, nullptr, nullptr);
  if (Status == EFI_BUFFER_TOO_SMALL) {
    // The refused call has put the needed length into Size. The buffer keeps its new size for
    // later frames.
    TRY(Incoming.Resize(Size));
    Status = Card->Receive(Card, nullptr, &Size, Incoming.data(), nullptr, nullptr, nullptr);
  }
  TRY(Status);
  return SliceAt(Incoming, 0, Size);
}

Result<> SharedCard::Distribute(ByteView Frame) const {
  ByteReader Reader{Frame};
  auto Header = TRY(Reader.Read<ETHERNET_HEADER>());
  // Untagged frames keep id 0, and so does a tag that carries only a priority, so both reach the
  // link for untagged frames.
  uint16_t VlanId = 0;
  if (Header.Type == ETHERNET_HEADER::Vlan) {
    auto Tag = TRY(Reader.Read<VLAN_TAG>());
    VlanId = Tag.Control & VLAN_TAG::IdMask;
    Header.Type = Tag.Type;
  }
  const Link* Addressed = Links.FindIf([&](const Link& Each) { return Each.Vlan.VlanId == VlanId; });
  if (!Addressed) return EFI_NOT_FOUND;
  for (FrameListener& Listener : Addressed->Listeners) Listener.OnFrame({Header, Reader.Rest()});
  return {};
}

// There is one buffer, so this waits until the card gives it back.
Result<> SharedCard::Transmit(ByteSpan Frame) const {
  TRY(Card->Transmit(Card, 0, Frame.size(), Frame.data(), nullptr, nullptr, nullptr));
  for (size_t Wait = 0; Wait < TransmitWaits; ++Wait) {
    void* Returned = nullptr;
    TRY(Card->GetStatus(Card, nullptr, &Returned));
    // Until this very address comes back the card may still be reading the buffer, and the next
    // frame would overwrite it.
    if (Returned == Frame.data()) return {};
    BootServices->Stall(TransmitWaitMicroseconds);
  }
  return EFI_TIMEOUT;
}

ByteWriter Link::BeginFrame(ETHERNET_HEADER Header) const {
  // The tag must take the payload's type before the next line replaces it in the header. Outgoing
  // has room for both headers, so the two writes cannot run short.
  VLAN_TAG Tag{VLAN_TAG::ControlOf(Vlan.VlanId, Vlan.Priority), Header.Type};
  if (Tag.Control != 0) Header.Type = ETHERNET_HEADER::Vlan;
  ByteWriter Frame{Card.Outgoing};
  Ignore(Frame.Write(Header));
  if (Tag.Control != 0) Ignore(Frame.Write(Tag));
  return Frame;
}
