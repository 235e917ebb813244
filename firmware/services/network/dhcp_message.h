// DHCP messages (RFC 2131 and 2132), in the UDP datagrams that carry them. DHCP runs straight over the link, as the
// IPv4 driver is among those who wait for its result.
#pragma once

#include <optional>

#include "firmware/services/network/link.h"
#include "platform/uefi/dhcp4.h"

// The options of a packet, in order and with those that overflowed into the header. EFI_INVALID_PARAMETER when the
// packet is malformed.
Result<Vector<EFI_DHCP4_PACKET_OPTION*>> ListDhcpOptions(EFI_DHCP4_PACKET& Packet);

class DhcpMessage {
 public:
  // The options are given as on the wire, without their end mark.
  static Result<DhcpMessage> Compose(const EFI_DHCP4_HEADER& Header, ByteView Options);

  // A well-formed message from a server, if that is what the frame holds.
  static Result<DhcpMessage> FromFrame(const RECEIVED_FRAME& Frame);

  Result<> Broadcast(const Link& Network) const;

  EFI_DHCP4_PACKET* Packet() { return reinterpret_cast<EFI_DHCP4_PACKET*>(Storage.data()); }
  EFI_DHCP4_HEADER Header() const { return *ReadAt<EFI_DHCP4_HEADER>(Content()); }

  // The first T of an option.
  template <class T>
  std::optional<T> Option(Dhcp::OPTION Code) const {
    auto Value = ReadAt<T>(OptionValue(Code));
    return Value ? std::optional{*Value} : std::nullopt;
  }

 private:
  static Result<DhcpMessage> FromPieces(std::initializer_list<ByteView> Pieces);
  ByteView Content() const { return ByteView{Storage}.subspan(offsetof(EFI_DHCP4_PACKET, Dhcp4)); }
  ByteView OptionValue(Dhcp::OPTION Code) const;

  Bytes Storage;  // an EFI_DHCP4_PACKET
  Vector<EFI_DHCP4_PACKET_OPTION*> Options;
};

// An option as on the wire.
inline ByteView BytesOfOption(const EFI_DHCP4_PACKET_OPTION* Option) {
  return BytesAt(Option, offsetof(EFI_DHCP4_PACKET_OPTION, Data) + Option->Length);
}
