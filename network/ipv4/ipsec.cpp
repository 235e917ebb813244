// The driver's side of the IPsec2 protocol.
#include "network/ipv4/ipsec.h"

#include "network/ipv4/service.h"
#include "platform/uefi/ipsec.h"

namespace {

// Hands datagrams to the platform's IPsec2 protocol, if it is installed and enabled, and takes
// back what it made of them. WatchForIpsec has to run first, because packets pass unchanged until
// its notification has set IpsecPresent. ProcessIpsec serves both directions and passes its
// fragment table by a cast, which is why the two records must have the same size. Rebuilt data is
// only lent: the inbound side copies it and returns the loan, while the outbound side leaves the
// loan with the datagram.
static_assert(sizeof(PACKET_FRAGMENT) == sizeof(EFI_IPSEC_FRAGMENT_DATA));

constexpr uint32_t MaxIpsecOverhead = 54;
constexpr uint8_t ErasedHeader[MinHeaderLength]{};  // how IPsec says that it has taken a packet out of a tunnel

constinit Event Installation;
constinit bool IpsecPresent = false;  // spares each packet a search for the protocol

void NoteInstallation(EFI_EVENT, void*) {
  IpsecPresent = LocateProtocol<EFI_IPSEC2_PROTOCOL>().has_value();
  // The flag stays set from then on, so the event has no more use.
  if (IpsecPresent) Installation.Close();
}

struct REBUILT_PACKET {
  PacketView Data;
  PacketBuffer Loan;  // the data is IPsec's, and holds as long as this lives
  bool Tunnelled;
};

EFI_IPSEC2_PROTOCOL* FindEnabledIpsec() {
  // The flag only says that the protocol was there once, so it is located again for each packet.
  // DisabledFlag is read anew as well, and a change of it counts from the next packet.
  auto* Ipsec = IpsecPresent ? OrEmpty(LocateProtocol<EFI_IPSEC2_PROTOCOL>()) : nullptr;
  return Ipsec && !Ipsec->DisabledFlag ? Ipsec : nullptr;
}

// None if the packet passes as it is.
Result<std::optional<REBUILT_PACKET>> ProcessIpsec(Ip4Service& Service, IP4_HEADER& Header, PacketView Data,
                                                   EFI_IPSEC_TRAFFIC_DIR Direction) {
  EFI_IPSEC2_PROTOCOL* Ipsec = FindEnabledIpsec();
  // Written before the early return, so that the allowance falls back to 0 when IPsec is disabled.
  Service.IpsecOverhead = Ipsec ? MaxIpsecOverhead : 0;
  if (!Ipsec) return std::nullopt;

  auto Given = TRY(Vector<PACKET_FRAGMENT>::OfSize(Data.CountFragments()));
  Data.ExportPacketFragments(Given);
  auto* Table = reinterpret_cast<EFI_IPSEC_FRAGMENT_DATA*>(Given.data());
  auto Count = static_cast<uint32_t>(Given.size());
  auto OptionsLength = static_cast<uint32_t>(Header.Options().size());
  void* Options = OptionsLength != 0 ? Header.OptionSpace : nullptr;
  EFI_EVENT Recycle = nullptr;
  TRY(Ipsec->ProcessExt(Ipsec, Service.Controller, Ip4Version, &Header, &Header.Protocol, &Options, &OptionsLength,
                        &Table, &Count, Direction, &Recycle));

  std::span Returned{reinterpret_cast<PACKET_FRAGMENT*>(Table), Count};
  // The same table with the same count is taken to mean that nothing was rebuilt.
  if (Returned.data() == Given.data() && Returned.size() == Given.size()) return std::nullopt;
  // Takes charge of the recycle event before the check below, so that the error path gives the
  // data back too.
  auto Loan = PacketBuffer::Borrow({}, Recycle);
  if (OptionsLength > MaxOptionsLength) return EFI_BAD_BUFFER_SIZE;
  bool Tunnelled = Direction == EfiIPsecInBound && EqualBytes(BytesOf(Header).first(MinHeaderLength), ErasedHeader);
  if (!Tunnelled) Header.SetOptions(BytesAt(Options, Options ? OptionsLength : 0));
  return REBUILT_PACKET{PacketView{Returned}, std::move(Loan), Tunnelled};
}

}  // namespace

Result<> WatchForIpsec() {
  Installation = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoteInstallation));
  void* Registration = nullptr;
  TRY(BootServices->RegisterProtocolNotify(&EFI_IPSEC2_PROTOCOL::Guid, Installation.Get(), &Registration));
  // Registration does not announce a protocol that is installed already, so the handler is run
  // once from here.
  Installation.Signal();
  return {};
}

void StopWatchingForIpsec() { Installation.Close(); }

Result<IPSEC_MODE> ProcessInboundIpsec(Ip4Service& Service, IP4_RECEIVED_PACKET& Packet) {
  PACKET_FRAGMENT Whole = FragmentOf(Packet.Data.Data());
  auto Rebuilt = TRY(ProcessIpsec(Service, Packet.Header, PacketView{{&Whole, 1}}, EfiIPsecInBound));
  if (!Rebuilt) return IPSEC_MODE::Transport;

  // What IPsec gives may point into what it was given.
  auto Clear = TRY(Rebuilt->Data.Duplicate());
  // The order matters: the mode is read before the record goes, and the old data is replaced last.
  bool Tunnelled = Rebuilt->Tunnelled;
  Rebuilt.reset();
  Packet.Data = std::move(Clear);

  if (Tunnelled) return IPSEC_MODE::Tunnel;
  // The data may have a new size, so the header is sealed again. After a tunnel the header is
  // erased and stays so.
  Packet.Header = Packet.Header.SealedFor(Packet.Data.size());
  return IPSEC_MODE::Transport;
}

Result<PacketView> ProcessOutboundIpsec(Ip4Service& Service, IP4_HEADER& Header, PacketView Data,
                                        IP4_TRANSMIT_WRAP& Datagram) {
  auto Rebuilt = TRY(ProcessIpsec(Service, Header, Data, EfiIPsecOutBound));
  if (!Rebuilt) return Data;
  // The frames will point into this data, so the loan must last until the datagram's destructor.
  Datagram.IpsecData = std::move(Rebuilt->Loan);
  return Rebuilt->Data;
}
