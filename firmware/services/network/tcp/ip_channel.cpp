// Carrying TCP's segments through an IPv4 child.
#include "firmware/services/network/tcp/ip_channel.h"

namespace {

constexpr size_t MaxParcels = 64;
constexpr uint8_t DefaultTimeToLive = 64;

}  // namespace

IpChild::~IpChild() {
  Opened.Close();
  if (Child) Binding->DestroyChild(Binding, Child);
}

Result<> IpChild::Create(const TCP_CONTROLLER& Controller) {
  Binding = TRY(HandleProtocol<EFI_IP4_SERVICE_BINDING_PROTOCOL>(Controller.Handle));
  EFI_HANDLE Created = nullptr;
  TRY(Binding->CreateChild(Binding, &Created));
  Child = Created;
  Opened = TRY(decltype(Opened)::Open(Child, Controller.Handle, EFI_OPEN_PROTOCOL_BY_DRIVER, Controller.Agent));
  return {};
}

IpChannel::~IpChannel() {
  if (IsReceiving && Receiver.Status != EFI_NOT_READY && Receiver.Packet.RxData)
    BootServices->SignalEvent(Receiver.Packet.RxData->RecycleSignal);
  Ip->Configure(Ip, nullptr);
}

Result<> IpChannel::Open(EFI_TCP4_CONFIG_DATA& Config, EFI_EVENT Arrival) {
  EFI_TCP4_ACCESS_POINT& Point = Config.AccessPoint;
  EFI_IP4_CONFIG_DATA Wanted{
      .DefaultProtocol = INTERNET_HEADER::Tcp,
      .UseDefaultAddress = Point.UseDefaultAddress,
      .StationAddress = Point.StationAddress,
      .SubnetMask = Point.SubnetMask,
      .TypeOfService = Config.TypeOfService,
      .TimeToLive = Config.TimeToLive ? Config.TimeToLive : DefaultTimeToLive,
  };
  TRY(Ip->Configure(Ip, &Wanted));
  EFI_IP4_MODE_DATA Mode{};
  TRY(Ip->GetModeData(Ip, &Mode, nullptr, nullptr));
  Local = Point.StationAddress = Mode.ConfigData.StationAddress;
  Point.SubnetMask = Mode.ConfigData.SubnetMask;
  Remote = Point.RemoteAddress;
  LargestPacket = static_cast<uint16_t>(std::min(Mode.MaxPacketSize, EthernetMtu));
  Receiver.Event = Arrival;
  TRY(ObtainParcel());  // so that a reset can be sent when memory has run out
  return {};
}

EFI_IP4_RECEIVE_DATA* IpChannel::TakePacket() {
  for (;;) {
    if (!IsReceiving) {
      Receiver = {Receiver.Event, EFI_NOT_READY, {}};
      IsReceiving = !Failed(Ip->Receive(Ip, &Receiver));
    }
    if (!IsReceiving || Receiver.Status == EFI_NOT_READY) return nullptr;
    IsReceiving = false;
    if (Receiver.Packet.RxData) return Receiver.Packet.RxData;
  }
}

Result<TCP_SEGMENT> IpChannel::SegmentOf(const EFI_IP4_RECEIVE_DATA& Packet) {
  TRY(Receiver.Status);
  if (Packet.Header->SourceAddress != Remote || Packet.Header->DestinationAddress != Local) return EFI_NOT_FOUND;
  std::span Pieces{&Packet.FragmentTable[0], Packet.FragmentCount};
  ByteView Whole;
  if (Pieces.size() == 1) {
    Whole = BytesAt(Pieces[0].FragmentBuffer, Pieces[0].FragmentLength);
  } else {
    Joined.Clear();
    for (auto [Length, Buffer] : Pieces) TRY(Joined.AppendAll(BytesAt(Buffer, Length)));
    Whole = Joined;
  }
  if (TransportChecksum(Remote, Local, INTERNET_HEADER::Tcp, Whole) != 0) return EFI_CRC_ERROR;
  return TCP_SEGMENT::Parse(Whole);
}

Result<IpChannel::PARCEL*> IpChannel::ObtainParcel() {
  if (PARCEL* Idle = Parcels.FindIf([](const PARCEL& Each) { return !Each.IsUnderWay; })) return Idle;
  if (Parcels.Count() == MaxParcels) return EFI_OUT_OF_RESOURCES;
  auto Added = TRY(Make<PARCEL>());
  Added->Sent = TRY(Event::Create<&PARCEL::OnSent>(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Added.Get()));
  return &Parcels.Append(std::move(Added));
}

ByteSpan IpChannel::SegmentBuffer() {
  Current = OrEmpty(ObtainParcel());
  return Current ? ByteSpan{Current->Content} : ByteSpan{};
}

void IpChannel::SendSegment(size_t Length) {
  ByteSpan Segment = ByteSpan{Current->Content}.first(Length);
  CopyBytes(Segment.subspan(offsetof(TCP_HEADER, Checksum)),
            BytesOf(TransportChecksum(Local, Remote, INTERNET_HEADER::Tcp, Segment)));
  auto Size = static_cast<uint32_t>(Length);
  Current->Description = {.DestinationAddress = Remote,
                          .TotalDataLength = Size,
                          .FragmentCount = 1,
                          .FragmentTable = {{Size, Segment.data()}}};
  Current->Token = {.Event = Current->Sent.Get(), .Packet = {.TxData = &Current->Description}};
  Current->IsUnderWay = true;
  LastTransmit = Ip->Transmit(Ip, &Current->Token);
  if (Failed(LastTransmit)) Current->IsUnderWay = false;
}
