// An instance's sending side: from a user's token to a header and data for the way out.
#include "network/ipv4/instance.h"
#include "network/ipv4/service.h"
#include "network/ipv4/ticks.h"

namespace {

// Checks a user's transmit token and turns it into a header and a view of the data, which
// SendIpv4Packet then routes, fragments and sends. Transmit drives the rest: the checks come
// first, then BuildHeader or, for raw data, TakeRawHeader, and only then is a datagram made and
// put in Transmissions. The duplicate check, the ageing and the search for expired datagrams all
// work on that list. The user's fragments are viewed here rather than copied, so they must stay in
// place until the token completes.
std::span<const PACKET_FRAGMENT> FragmentsOf(const EFI_IP4_TRANSMIT_DATA& TxData) {
  return {TxData.FragmentTable, TxData.FragmentCount};
}

ByteView OptionsOf(const EFI_IP4_TRANSMIT_DATA& TxData) { return BytesAt(TxData.OptionsBuffer, TxData.OptionsLength); }

// Later steps read the first fragment and rely on the total without testing them again, so an
// empty table, a null buffer, an empty fragment or a wrong sum ends here. Fragments of 100 and 50
// bytes pass only with a TotalDataLength of 150.
Result<> CheckTransmitToken(const EFI_IP4_COMPLETION_TOKEN* Token) {
  if (!Token || !Token->Event || !Token->Packet.TxData) return EFI_INVALID_PARAMETER;
  const EFI_IP4_TRANSMIT_DATA& TxData = *Token->Packet.TxData;
  if (TxData.TotalDataLength == 0 || TxData.FragmentCount == 0) return EFI_INVALID_PARAMETER;
  if (TxData.TotalDataLength > MaxDatagramLength) return EFI_BAD_BUFFER_SIZE;
  for (const PACKET_FRAGMENT& Fragment : FragmentsOf(TxData))
    if (!Fragment.FragmentBuffer || Fragment.FragmentLength == 0) return EFI_INVALID_PARAMETER;
  return PacketView{FragmentsOf(TxData)}.size() == TxData.TotalDataLength ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

}  // namespace

Result<> Ip4Instance::CheckHeaderRequest(const EFI_IP4_TRANSMIT_DATA& TxData) const {
  if (TxData.OptionsLength != 0) {
    if (TxData.OptionsLength > MaxOptionsLength || !TxData.OptionsBuffer) return EFI_INVALID_PARAMETER;
    if (!CheckIpv4Options(OptionsOf(TxData), DIRECTION::Outbound)) return EFI_INVALID_PARAMETER;
  }
  if (const EFI_IP4_OVERRIDE_DATA* Override = TxData.OverrideData) {
    uint32_t Source = ToNumber(Override->SourceAddress);
    uint32_t Gateway = ToNumber(Override->GatewayAddress);
    if (!IsHostClass(Source) || Interface->IsBroadcast(Source)) return EFI_INVALID_PARAMETER;
    // A gateway of 0 leaves the choice to the routes. Any other becomes the next hop without a
    // route lookup, so it has to be a neighbour.
    if (Gateway != 0 && !(IsHostClass(Gateway) && Interface->CanBeGateway(Gateway))) return EFI_INVALID_PARAMETER;
  }
  // Options are padded to whole header words: 5 bytes of them take up 8, which makes a header of
  // 28 bytes.
  size_t HeaderLength = MinHeaderLength + AlignUp<size_t>(TxData.OptionsLength, HeaderWordSize);
  return HeaderLength + TxData.TotalDataLength > MaxDatagramLength ? EFI_BAD_BUFFER_SIZE : EFI_SUCCESS;
}

Result<IP4_HEADER> Ip4Instance::BuildHeader(const EFI_IP4_TRANSMIT_DATA& TxData) const {
  const EFI_IP4_OVERRIDE_DATA Usual{.SourceAddress = ToAddress(Interface->Address()),
                                    .Protocol = Settings.DefaultProtocol,
                                    .TypeOfService = Settings.TypeOfService,
                                    .TimeToLive = Settings.TimeToLive,
                                    .DoNotFragment = Settings.DoNotFragment};
  // An override replaces all five fields at once, even those that it leaves zero; nothing is
  // merged with the settings.
  const EFI_IP4_OVERRIDE_DATA& Fields = TxData.OverrideData ? *TxData.OverrideData : Usual;
  IP4_HEADER Header{{.TypeOfService = Fields.TypeOfService,
                     .Fragment = Fields.DoNotFragment ? INTERNET_HEADER::DontFragment : uint16_t{0},
                     .TimeToLive = Fields.TimeToLive,
                     .Protocol = Fields.Protocol,
                     .Source = ToNumber(Fields.SourceAddress),
                     .Destination = ToNumber(TxData.DestinationAddress)}};
  Header.SetOptions(OptionsOf(TxData));
  // MaxPacketSize leaves out the fixed part of the header, so only the options are added to the
  // data.
  if (Fields.DoNotFragment && Header.Options().size() + TxData.TotalDataLength > Service.MaxPacketSize())
    return EFI_BAD_BUFFER_SIZE;
  return Header;
}

Result<IP4_HEADER> Ip4Instance::TakeRawHeader(const EFI_IP4_TRANSMIT_DATA& TxData) const {
  const PACKET_FRAGMENT& First = TxData.FragmentTable[0];
  auto Header = IP4_HEADER::Read(BytesAt(First.FragmentBuffer, First.FragmentLength));
  // A raw datagram goes out in one frame or not at all, so its header has to say the same.
  if (!Header || !Header->ForbidsFragmenting()) return EFI_INVALID_PARAMETER;
  if (TxData.TotalDataLength > Service.MaxPacketSize()) return EFI_BAD_BUFFER_SIZE;
  return Header;
}

Result<> Ip4Instance::Transmit(EFI_IP4_COMPLETION_TOKEN* Token) {
  DriverSection Section;
  TRY(CheckHasAddress());
  TRY(CheckTransmitToken(Token));
  const EFI_IP4_TRANSMIT_DATA& TxData = *Token->Packet.TxData;
  if (!Settings.RawData) TRY(CheckHeaderRequest(TxData));
  if (Transmissions.FindIf([&](const auto& Pending) { return Pending.Token->Event == Token->Event; }))
    return EFI_ACCESS_DENIED;

  IP4_SENDER Sender{.Interface = Interface, .Routes = Table, .Raw = Settings.RawData};
  if (!Sender.Raw && TxData.OverrideData) Sender.Gateway = ToNumber(TxData.OverrideData->GatewayAddress);
  IP4_HEADER Header = TRY(Sender.Raw ? TakeRawHeader(TxData) : BuildHeader(TxData));
  // Raw data begins with the header that was just read. Each frame carries its own copy of that,
  // so it is cut off here.
  PacketView Data = PacketView{FragmentsOf(TxData)}.Slice(Sender.Raw ? Header.Length() : 0);

  // This reference outlives the send, so the token cannot complete before the outcome is known,
  // even if every frame is finished by then.
  Shared Datagram{TRY(Make<IP4_TRANSMIT_WRAP>())};
  Datagram->Token = Token;
  Datagram->Life = ToTicks(Settings.TransmitTimeout);
  Transmissions.Append(*Datagram);
  Token->Status = EFI_NOT_READY;
  auto Outcome = SendIpv4Packet(Service, Sender, Header, Data, *Datagram);
  if (!Outcome) {
    // A token that is refused is not signalled as well.
    Datagram->Token = nullptr;
    Datagram->Unlink();
  }
  return Outcome;
}

// Marks a datagram when its time runs out but cancels nothing.
void Ip4Instance::AgeTransmitTokens() {
  for (IP4_TRANSMIT_WRAP& Datagram : Transmissions)
    if (CountDown(Datagram.Life)) Datagram.Expired = true;
}

// Passes over an expired datagram whose frames are all cancelled but not yet given back, so a
// caller that cancels what it gets and asks again ends with null.
IP4_TRANSMIT_WRAP* Ip4Instance::FindExpiredDatagram() const {
  return Transmissions.FindIf([](const auto& Pending) { return Pending.Expired && Pending.FindUncancelledFrame(); });
}
