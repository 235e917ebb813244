// An instance's receiving side: its filter, its queue, and the pairing of packets with its user's tokens.
#include "network/ipv4/icmp.h"
#include "network/ipv4/instance.h"
#include "network/ipv4/service.h"
#include "network/ipv4/ticks.h"

namespace {

constexpr uint32_t NeverReceive = UINT32_MAX;  // the receive time-out of an instance that only sends

// A user that takes nothing must not let peers fill the memory. Even a short packet holds a buffer of the link's.
constexpr size_t MaxQueuedMemory = 4 * 1024 * 1024;
constexpr size_t LinkBufferSize = 2048;

// Raw data is the datagram with its header.
Result<PacketBuffer> JoinHeaderAndData(const IP4_RECEIVED_PACKET& Packet) {
  PACKET_FRAGMENT Parts[] = {FragmentOf(Packet.Header.Wire()), FragmentOf(Packet.Data.Data())};
  return PacketView{Parts}.Duplicate();
}

}  // namespace

bool Ip4Instance::Accepts(const IP4_RECEIVED_PACKET& Packet, CAST_TYPE CastType) const {
  if (Settings.ReceiveTimeout == NeverReceive) return false;
  if (Settings.AcceptPromiscuous) return true;

  if (!Settings.AcceptAnyProtocol && Packet.Header.Protocol != Settings.DefaultProtocol) {
    if (Packet.Header.Protocol != INTERNET_HEADER::Icmp || !Settings.AcceptIcmpErrors) return false;
    if (FindProtocolInIcmpError(Packet.Data.Data()) != Settings.DefaultProtocol) return false;
  }
  if (CastType >= CAST_TYPE::LocalBroadcast) return Settings.AcceptBroadcast;
  if (CastType == CAST_TYPE::Multicast && (Settings.UseDefaultAddress || Interface->Address() != 0))
    return JoinedGroups.Contains(ToAddress(Packet.Header.Destination));
  return true;
}

Result<> Ip4Instance::Enqueue(Shared<IP4_SHARED_PACKET> Packet) {
  size_t Cost = LinkBufferSize + Packet->Data.size();
  if (QueuedMemory + Cost > MaxQueuedMemory) return EFI_OUT_OF_RESOURCES;
  QUEUED_PACKET& Queued = ReceivedPackets.Append(TRY(Make<QUEUED_PACKET>()));
  Queued.Packet = std::move(Packet);
  Queued.Cost = Cost;
  Queued.Life = ToTicks(Settings.ReceiveTimeout);
  QueuedMemory += Cost;
  return {};
}

void Ip4Instance::Dequeue(QUEUED_PACKET& Queued) { QueuedMemory -= ReceivedPackets.Remove(Queued)->Cost; }

Result<Owned<IP4_RECEIVE_WRAP>> Ip4Instance::BuildReceiveData(const Shared<IP4_SHARED_PACKET>& Packet) const {
  auto Wrap = TRY(Service.TakeReceiveWrap());
  EFI_IP4_RECEIVE_DATA& RxData = Wrap->RxData;
  if (Settings.RawData) {
    Wrap->Data = TRY(JoinHeaderAndData(*Packet));
  } else {
    Wrap->Data = Packet.IsSoleOwner() ? std::move(Packet->Data) : TRY(DuplicatePacketBuffer(Packet->Data.Data()));
    Wrap->Header = Packet->Header;
    RxData.Header = reinterpret_cast<EFI_IP4_HEADER*>(&Wrap->Header);
    RxData.HeaderLength = static_cast<uint32_t>(Wrap->Header.Length());
    RxData.OptionsLength = static_cast<uint32_t>(Wrap->Header.Options().size());
    if (RxData.OptionsLength != 0) RxData.Options = Wrap->Header.OptionSpace;
  }
  RxData.RecycleSignal = Wrap->Recycled.Get();
  RxData.DataLength = static_cast<uint32_t>(Wrap->Data.size());
  RxData.FragmentCount = RxData.DataLength != 0 ? 1 : 0;
  RxData.FragmentTable[0] = FragmentOf(Wrap->Data.Data());
  return Wrap;
}

Result<> Ip4Instance::DeliverPacketToInstance() {
  while (!ReceivedPackets.empty() && !ReceiveTokens.empty()) {
    QUEUED_PACKET& Queued = *ReceivedPackets.First();
    auto Wrap = TRY(BuildReceiveData(Queued.Packet));
    EFI_IP4_COMPLETION_TOKEN* Token = ReceiveTokens.Take(0);
    Token->Status = Queued.Packet->Status;
    Token->Packet.RxData = &Wrap->RxData;
    Dequeue(Queued);
    Service.KeepUntilRecycled(std::move(Wrap));
    SignalUser(Token->Event);
  }
  return {};
}

Result<> Ip4Instance::Receive(EFI_IP4_COMPLETION_TOKEN* Token) {
  if (!Token || !Token->Event) return EFI_INVALID_PARAMETER;
  DriverSection Section;
  if (!IsConfigured()) return EFI_NOT_STARTED;
  if (ReceiveTokens.FindIf([&](const auto* Pending) { return Pending->Event == Token->Event; }))
    return EFI_ACCESS_DENIED;
  TRY(ReceiveTokens.Append(Token));
  Ignore(DeliverPacketToInstance());  // the token is ours now; the next tick tries again
  return {};
}

void Ip4Instance::AgeReceivedPackets() {
  for (QUEUED_PACKET& Queued : ReceivedPackets)
    if (CountDown(Queued.Life)) Dequeue(Queued);
}
