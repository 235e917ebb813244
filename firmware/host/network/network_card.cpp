// The hosted card's two protocols, and its side of the wire.
#include "firmware/host/network/network_card.h"

#include <algorithm>

namespace {

constexpr size_t MaxArrived = 1024;
constexpr size_t MaxSpares = 64;
constexpr size_t MaxSentBuffers = 32;
constexpr size_t LargestFrame = sizeof(ETHERNET_HEADER) + sizeof(VLAN_TAG) + EthernetMtu;
constexpr uint32_t AllFilters = EFI_SIMPLE_NETWORK_RECEIVE_UNICAST | EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST |
                                EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST | EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS |
                                EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST;

constexpr EFI_GUID CardKind = "C51D2FA7-F183-4739-9823-1C4563CAA952"_guid;

}  // namespace

NetworkCard::NetworkCard(std::shared_ptr<Wire> Cable, ETHERNET_ADDRESS Address)
    : EFI_SIMPLE_NETWORK_PROTOCOL{.Revision = EFI_SIMPLE_NETWORK_PROTOCOL_REVISION,
                                  .Start = Thunk<&NetworkCard::Start>,
                                  .Stop = Thunk<&NetworkCard::Stop>,
                                  .Initialize = Thunk<&NetworkCard::Initialize>,
                                  .Reset = Thunk<&NetworkCard::Reset>,
                                  .Shutdown = Thunk<&NetworkCard::Shutdown>,
                                  .ReceiveFilters = Thunk<&NetworkCard::ReceiveFilters>,
                                  .StationAddress = Always<EFI_UNSUPPORTED>,
                                  .Statistics = Always<EFI_UNSUPPORTED>,
                                  .MCastIpToMac = Always<EFI_UNSUPPORTED>,
                                  .NvData = Always<EFI_UNSUPPORTED>,
                                  .GetStatus = Thunk<&NetworkCard::GetStatus>,
                                  .Transmit = Thunk<&NetworkCard::Transmit>,
                                  .Receive = Thunk<&NetworkCard::Receive>,
                                  .Mode = &CardMode},
      EFI_ADAPTER_INFORMATION_PROTOCOL{Thunk<&NetworkCard::GetInformation>, Thunk<&NetworkCard::SetInformation>,
                                       Always<EFI_UNSUPPORTED>},
      Cable(std::move(Cable)),
      CardMode{.State = EfiSimpleNetworkStopped,
               .HwAddressSize = sizeof Address,
               .MediaHeaderSize = sizeof(ETHERNET_HEADER),
               .MaxPacketSize = EthernetMtu,
               .ReceiveFilterMask = AllFilters,
               .MaxMCastFilterCount = MAX_MCAST_FILTER_CNT,
               .CurrentAddress = Address.Padded(),
               .BroadcastAddress = EthernetBroadcast.Padded(),
               .PermanentAddress = Address.Padded(),
               .IfType = EthernetHardwareType,
               .MultipleTxSupported = true,
               .MediaPresentSupported = true,
               .MediaPresent = true} {
  this->Cable->Deliver = [this](ByteView Data) { OnFrame(Data); };
  PacketWaiting = OrEmpty(Event::Create<&NetworkCard::OnPacketWait>(EVT_NOTIFY_WAIT, TPL_CALLBACK, this));
  WaitForPacket = PacketWaiting.Get();
  MAC_ADDR_DEVICE_PATH Node{.MacAddress = CardMode.PermanentAddress, .IfType = CardMode.IfType};
  OwnHandle = DeviceHandle{CardKind, 0, DeviceNode{&Node.Header}};
  OwnHandle.Publish<EFI_ADAPTER_INFORMATION_PROTOCOL>(this);
  OwnHandle.Publish<EFI_SIMPLE_NETWORK_PROTOCOL>(this);
}

NetworkCard::~NetworkCard() {
  BootServices->DisconnectController(Handle(), nullptr, nullptr);
  Cable->Deliver = [](ByteView) {};
}

// The simple network protocol.

Result<> NetworkCard::CheckInitialized() const {
  Host::RequireTpl(TPL_CALLBACK, "the simple network protocol");
  if (CardMode.State == EfiSimpleNetworkInitialized) return {};
  return CardMode.State == EfiSimpleNetworkStopped ? EFI_NOT_STARTED : EFI_DEVICE_ERROR;
}

Result<> NetworkCard::Start() {
  if (CardMode.State != EfiSimpleNetworkStopped) return EFI_ALREADY_STARTED;
  CardMode.State = EfiSimpleNetworkStarted;
  return {};
}

Result<> NetworkCard::Stop() {
  if (CardMode.State == EfiSimpleNetworkStopped) return EFI_NOT_STARTED;
  if (CardMode.State == EfiSimpleNetworkInitialized) return EFI_DEVICE_ERROR;
  CardMode.State = EfiSimpleNetworkStopped;
  return {};
}

Result<> NetworkCard::Initialize(size_t, size_t) {
  if (CardMode.State == EfiSimpleNetworkStopped) return EFI_NOT_STARTED;
  CardMode.State = EfiSimpleNetworkInitialized;
  return {};
}

Result<> NetworkCard::Reset(bool) {
  TRY(CheckInitialized());
  Arrived.clear();
  SentBuffers.clear();
  IsAnnounced = false;
  return {};
}

Result<> NetworkCard::Shutdown() {
  TRY(Reset(false));
  CardMode.ReceiveFilterSetting = CardMode.MCastFilterCount = 0;
  CardMode.State = EfiSimpleNetworkStarted;
  return {};
}

Result<> NetworkCard::ReceiveFilters(uint32_t Enable, uint32_t Disable, bool ResetGroups, size_t GroupCount,
                                     const EFI_MAC_ADDRESS* Groups) {
  TRY(CheckInitialized());
  if (ResetGroups) GroupCount = 0;
  if ((Enable | Disable) & ~AllFilters || GroupCount > MAX_MCAST_FILTER_CNT || (GroupCount != 0 && !Groups))
    return EFI_INVALID_PARAMETER;
  CardMode.ReceiveFilterSetting = (CardMode.ReceiveFilterSetting | Enable) & ~Disable;
  if (ResetGroups || GroupCount != 0) CardMode.MCastFilterCount = static_cast<uint32_t>(GroupCount);
  std::copy_n(Groups, GroupCount, CardMode.MCastFilter);
  return {};
}

Result<> NetworkCard::GetStatus(uint32_t* Interrupts, void** SentBuffer) {
  TRY(CheckInitialized());
  if (Interrupts)
    *Interrupts = (Arrived.empty() ? 0 : EFI_SIMPLE_NETWORK_RECEIVE_INTERRUPT) |
                  (SentBuffers.empty() ? 0 : EFI_SIMPLE_NETWORK_TRANSMIT_INTERRUPT);
  if (!SentBuffer) return {};
  *SentBuffer = SentBuffers.empty() ? nullptr : SentBuffers.front();
  if (*SentBuffer) SentBuffers.pop_front();
  return {};
}

Result<> NetworkCard::Transmit(size_t HeaderSize, size_t Size, void* Buffer, const EFI_MAC_ADDRESS* Source,
                               const EFI_MAC_ADDRESS* Destination, const uint16_t* Type) {
  TRY(CheckInitialized());
  if (Size < sizeof(ETHERNET_HEADER)) return EFI_BUFFER_TOO_SMALL;
  if (!Buffer || Size > LargestFrame) return EFI_INVALID_PARAMETER;
  if (SentBuffers.size() == MaxSentBuffers) return EFI_NOT_READY;
  if (HeaderSize != 0) {
    if (HeaderSize != sizeof(ETHERNET_HEADER) || !Destination || !Type) return EFI_INVALID_PARAMETER;
    ETHERNET_HEADER Header{ETHERNET_ADDRESS::From(*Destination),
                           ETHERNET_ADDRESS::From(Source ? *Source : CardMode.CurrentAddress), *Type};
    CopyBytes(WritableBytesAt(Buffer, Size), BytesOf(Header));
  }
  if (CardMode.MediaPresent) UseWire([&] { Cable->Send(BytesAt(Buffer, Size)); });
  SentBuffers.push_back(Buffer);
  Announce();
  return {};
}

Result<> NetworkCard::Receive(size_t* HeaderSize, size_t* Size, void* Buffer, EFI_MAC_ADDRESS* Source,
                              EFI_MAC_ADDRESS* Destination, uint16_t* Type) {
  TRY(CheckInitialized());
  if (!Size || !Buffer) return EFI_INVALID_PARAMETER;
  IsAnnounced = false;
  if (Arrived.empty()) UseWire([&] { Cable->Collect(); });
  // One empty look only ends a burst; the next one is polling.
  if (bool IsEmpty = Arrived.empty(); std::exchange(WasEmpty, IsEmpty) && IsEmpty) Host::NoteEmptyPoll();
  if (WasEmpty) return EFI_NOT_READY;

  TRY(CopyToCaller(Arrived.front(), Size, Buffer));
  auto Header = TRY(ReadAt<ETHERNET_HEADER>(Arrived.front()));
  if (Spares.size() < MaxSpares) Spares.push_back(std::move(Arrived.front()));
  Arrived.pop_front();
  if (HeaderSize) *HeaderSize = sizeof Header;
  if (Source) *Source = Header.Source.Padded();
  if (Destination) *Destination = Header.Destination.Padded();
  if (Type) *Type = Header.Type;
  return {};
}

void NetworkCard::OnPacketWait() {
  UseWire([&] { Cable->Collect(); });
  if (!Arrived.empty()) PacketWaiting.Signal();
}

// The adapter information protocol.

Result<> NetworkCard::GetInformation(const EFI_GUID* Type, void** Block, size_t* Size) const {
  if (!Type || !Block || !Size) return EFI_INVALID_PARAMETER;
  if (*Type != EFI_ADAPTER_INFO_MEDIA_STATE::Guid) return EFI_UNSUPPORTED;
  *Block = TRY(Make<EFI_ADAPTER_INFO_MEDIA_STATE>(CardMode.MediaPresent ? EFI_SUCCESS : EFI_NO_MEDIA)).Release();
  *Size = sizeof(EFI_ADAPTER_INFO_MEDIA_STATE);
  return {};
}

Result<> NetworkCard::SetInformation(const EFI_GUID* Type, const void* Block, size_t Size) {
  if (!Type || !Block) return EFI_INVALID_PARAMETER;
  if (*Type == EFI_ADAPTER_INFO_MEDIA_STATE::Guid) return EFI_WRITE_PROTECTED;
  if (*Type != ADAPTER_INFO_RECEIVE_INTERRUPT::Guid) return EFI_UNSUPPORTED;
  Interrupt = TRY(ReadAt<ADAPTER_INFO_RECEIVE_INTERRUPT>(BytesAt(Block, Size))).Event;
  IsAnnounced = false;
  return {};
}

// The wire's side.

bool NetworkCard::PassesFilters(ETHERNET_ADDRESS Destination) const {
  uint32_t Filters = CardMode.ReceiveFilterSetting;
  if (Filters & EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS) return true;
  if (Destination == EthernetBroadcast) return Filters & EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST;
  if (!Destination.IsGroup())
    return Filters & EFI_SIMPLE_NETWORK_RECEIVE_UNICAST &&
           Destination == ETHERNET_ADDRESS::From(CardMode.CurrentAddress);
  if (Filters & EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST) return true;
  return Filters & EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST &&
         std::count(CardMode.MCastFilter, CardMode.MCastFilter + CardMode.MCastFilterCount, Destination.Padded()) != 0;
}

void NetworkCard::OnFrame(ByteView Data) {
  auto Header = ReadAt<ETHERNET_HEADER>(Data);
  if (!Header || !CardMode.MediaPresent || !PassesFilters(Header->Destination) || Arrived.size() == MaxArrived) return;
  Frame& Kept = Arrived.emplace_back();
  if (!Spares.empty()) {
    Kept = std::move(Spares.back());
    Spares.pop_back();
  }
  Kept.assign(Data.begin(), Data.end());
  if (!IsInWire) Announce();
}

// No driver runs meanwhile: its answer to a frame would enter the wire a second time.
void NetworkCard::UseWire(const std::function<void()>& Work) {
  if (std::exchange(IsInWire, true)) return;
  Work();
  IsInWire = false;
}

void NetworkCard::Announce() {
  if (Interrupt && !Arrived.empty() && !std::exchange(IsAnnounced, true)) BootServices->SignalEvent(Interrupt);
}

void NetworkCard::BeforeSleep(Host::SLEEP& Sleep) {
  int Timeout = Cable->ListWakeSources(Sleep.Descriptors);
  if (Interrupt && !Arrived.empty() && !IsAnnounced) Timeout = 0;
  if (Timeout >= 0) Sleep.Longest = std::min<Host::Duration>(Sleep.Longest, std::chrono::milliseconds{Timeout});
}

void NetworkCard::AfterSleep(const Host::SLEEP&) {
  UseWire([&] { Cable->Collect(); });
  Announce();
}
