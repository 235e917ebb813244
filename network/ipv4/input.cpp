// Validating, classifying and distributing what arrives.
#include "network/ipv4/input.h"

#include "network/ipv4/icmp.h"
#include "network/ipv4/ipsec.h"
#include "network/ipv4/service.h"

namespace {

CAST_TYPE ClassifyForHost(Ip4Service& Service, uint32_t Destination, uint32_t Source) {
  for (const Ip4Interface& Interface : Service.Interfaces) {
    if (!Interface.IsConfigured() || Interface.IsBroadcast(Source)) continue;
    if (CAST_TYPE Type = Interface.GetCastTypeForInterface(Destination); Type != CAST_TYPE::NotOurs) return Type;
  }
  if (Destination == LimitedBroadcast) {
    const Ip4Interface* Neighbours = Service.FindInterfaceBySubnet(Source);
    if (Neighbours && !Neighbours->IsBroadcast(Source)) return CAST_TYPE::LocalBroadcast;
  }
  if (Service.Groups.IsMember(Destination)) return CAST_TYPE::Multicast;
  return Service.Link.IsPromiscuous() ? CAST_TYPE::Promiscuous : CAST_TYPE::NotOurs;
}

CAST_TYPE ClassifyForInterface(Ip4Service& Service, const IP4_RECEIVED_PACKET& Packet, const Ip4Interface& Interface) {
  if (!Interface.IsConfigured()) return CAST_TYPE::NotOurs;
  if (Packet.CastType == CAST_TYPE::Multicast || Packet.CastType == CAST_TYPE::LocalBroadcast) return Packet.CastType;
  if (Interface.Address() == 0) return CAST_TYPE::LocalHost;
  if (CAST_TYPE Type = Interface.GetCastTypeForInterface(Packet.Header.Destination); Type != CAST_TYPE::NotOurs)
    return Type;
  auto* Listener =
      Service.Children.FindIf([&](const auto& Child) { return Child.Uses(Interface) && Child.IsPromiscuous(); });
  return Listener ? CAST_TYPE::Promiscuous : CAST_TYPE::NotOurs;
}

// A whole datagram for this host, if the frame is one or completes one.
Result<IP4_RECEIVED_PACKET> ValidateAndReassemble(Ip4Service& Service, PacketBuffer Frame) {
  auto Header = TRY(IP4_HEADER::Read(Frame.Data()));
  if (Header.Version != Ip4Version) return EFI_INVALID_PARAMETER;
  if (Header.TotalLength < Header.Length() || Header.TotalLength > Frame.size()) return EFI_INVALID_PARAMETER;
  if (Header.Checksum != 0 && !IsChecksumIntact(Header.Wire())) return EFI_INVALID_PARAMETER;
  if (Header.FragmentStart() + Header.TotalLength > MaxDatagramLength) return EFI_INVALID_PARAMETER;
  if (!CheckIpv4Options(Header.Options(), DIRECTION::Inbound)) return EFI_INVALID_PARAMETER;
  CAST_TYPE CastType = ClassifyForHost(Service, Header.Destination, Header.Source);
  if (CastType == CAST_TYPE::NotOurs) return EFI_INVALID_PARAMETER;

  Frame.Truncate(Header.TotalLength);  // the link pads short frames
  Frame.TrimHead(Header.Length());
  IP4_RECEIVED_PACKET Packet{Header, std::move(Frame), CastType};
  if (Header.HasMoreFragments() || Header.FragmentStart() != 0) return Service.Reassembly.Reassemble(Packet);
  return Packet;
}

}  // namespace

Result<> AcceptFrame(Ip4Service& Service, PacketBuffer Frame) {
  auto Packet = TRY(ValidateAndReassemble(Service, std::move(Frame)));
  if (TRY(ProcessInboundIpsec(Service, Packet)) == IPSEC_MODE::Tunnel)
    Packet = TRY(ValidateAndReassemble(Service, std::move(Packet.Data)));

  if (Packet.Header.Protocol == INTERNET_HEADER::Icmp) return ReceiveIcmp(Service, std::move(Packet));
  if (Packet.Header.Protocol != INTERNET_HEADER::Igmp) return DistributeToInstances(Service, std::move(Packet));
  Service.Groups.Receive(Packet.Data.Data());
  return {};
}

Result<> DistributeToInstances(Ip4Service& Service, IP4_RECEIVED_PACKET Packet) {
  Shared Common{TRY(Make<IP4_SHARED_PACKET>(std::move(Packet)))};
  for (Ip4Instance& Instance : Service.Children) {
    if (!Instance.IsConfigured()) continue;
    CAST_TYPE CastType = ClassifyForInterface(Service, *Common, Instance.OwnInterface());
    if (CastType != CAST_TYPE::NotOurs && Instance.Accepts(*Common, CastType)) Ignore(Instance.Enqueue(Common));
  }

  // Let go first: the last instance that holds the packet need not copy it.
  Common = {};
  for (Ip4Instance& Instance : Service.Children) Ignore(Instance.DeliverPacketToInstance());
  return {};
}
