// Numbering, routing and fragmenting datagrams.
#include "network/ipv4/output.h"

#include "network/ipv4/ipsec.h"
#include "network/ipv4/service.h"

namespace {

// Peers can ask for answers that wait for ARP in vain. The oldest gives way.
constexpr size_t MaxOwnPackets = 64;

// Shared by all services, and starts again at 0 after 65535.
constinit uint16_t NextIdentification = 0;

// An interface in the destination's subnet wins if it has an address, then the first configured
// one that has an address. Failing both, a configured interface without an address will do, which
// lets a host send before it has one. Null means that there is none to use.
Ip4Interface* ChooseInterface(const Ip4Service& Service, uint32_t Destination) {
  Ip4Interface* Chosen = Service.FindInterfaceBySubnet(Destination);
  if (Chosen && Chosen->Address() != 0) return Chosen;
  for (Ip4Interface& Interface : Service.Interfaces) {
    if (!Interface.IsConfigured()) continue;
    Chosen = &Interface;
    if (Interface.Address() != 0) break;
  }
  return Chosen;
}

// Both kinds of broadcast become the limited one, which SendFrameOnInterface sends to the link's
// broadcast address without ARP. A multicast group is its own next hop. Only then do the gateway,
// the sender's routes and the service's routes count, in that order.
Result<uint32_t> ChooseNextHop(Ip4Service& Service, const IP4_SENDER& Sender, const IP4_HEADER& Header) {
  uint32_t Destination = Header.Destination;
  if (Destination == LimitedBroadcast || Sender.Interface->IsBroadcast(Destination)) return LimitedBroadcast;
  if (IsMulticast(Destination)) return Destination;
  if (Sender.Gateway != 0) return Sender.Gateway;
  if (Sender.Routes)
    if (auto NextHop = Sender.Routes->FindRouteForDestination(Destination, Header.Source)) return NextHop;
  return Service.DefaultRoutes->FindRouteForDestination(Destination, Header.Source);
}

Result<> SendFrames(Ip4Service& Service, const IP4_SENDER& Sender, IP4_HEADER Header, PacketView Data,
                    IP4_TRANSMIT_WRAP& Datagram) {
  uint32_t NextHop = TRY(ChooseNextHop(Service, Sender, Header));
  auto Send = [&](PacketView Part) -> Result<> {
    return Sender.Interface->SendFrameOnInterface(TRY(IP4_SEND_TOKEN::Create(Datagram, Header, Part)), NextHop);
  };

  size_t MaxFrameLength = MinHeaderLength + Service.MaxPacketSize();
  if (Header.Length() + Data.size() <= MaxFrameLength) return Send(Data);
  if (Sender.Raw || Header.Length() + FragmentUnit > MaxFrameLength) return EFI_BAD_BUFFER_SIZE;
  // IPsec may have made the data longer since the instance checked its length.
  if (Header.Length() + Data.size() > MaxDatagramLength) return EFI_BAD_BUFFER_SIZE;

  // The last fragment goes first.
  size_t Step = (MaxFrameLength - Header.Length()) / FragmentUnit * FragmentUnit;
  // With frames of 1500 bytes and a header of 20, Step is 1480. For 4000 bytes of data Start
  // begins at 4440, so the first round sends the 1040 bytes from 2960 without MoreFragments, at
  // offset 370 in units of 8. The parts from 1480 and 0 follow with the flag set.
  for (size_t Start = AlignUp(Data.size(), Step); Start != 0;) {
    uint16_t More = Start < Data.size() ? INTERNET_HEADER::MoreFragments : 0;
    Start -= Step;
    Header.Fragment = static_cast<uint16_t>(More | Start / FragmentUnit);
    TRY(Send(Data.Slice(Start, Step)));
  }
  return {};
}

}  // namespace

void SeedIdentification() {
  EFI_TIME Now{};
  uint64_t Count = 0;
  // If the clock gives nothing, Now stays zero and the monotonic count alone makes the difference.
  RuntimeServices->GetTime(&Now, nullptr);
  BootServices->GetNextMonotonicCount(&Count);
  // On the 5th at 12:34:56 this is 0x0C052238.
  uint32_t Seed = uint32_t{Now.Hour} << 24 | Now.Day << 16 | Now.Minute << 8 | Now.Second;
  Seed = (Seed ^ Now.Nanosecond ^ Now.Year << 7) + static_cast<uint32_t>(Count);

  // One step of a linear congruential generator.
  constexpr uint32_t Multiplier = 1103515245;
  constexpr uint32_t Increment = 12345;
  NextIdentification = static_cast<uint16_t>((Seed * Multiplier + Increment) % UINT32_MAX);
}

Result<> SendIpv4Packet(Ip4Service& Service, const IP4_SENDER& Sender, IP4_HEADER Header, PacketView Data,
                        IP4_TRANSMIT_WRAP& Datagram) {
  if (Header.Source == 0) Header.Source = Sender.Interface->Address();
  // One number for each datagram, given before it is split, so that all its fragments carry the
  // same.
  if (!Sender.Raw) Header.Identification = NextIdentification++;
  // This length is for IPsec to see; each frame gets its own when it is sealed.
  Header.TotalLength = static_cast<uint16_t>(Header.Length() + Data.size());
  Data = TRY(ProcessOutboundIpsec(Service, Header, Data, Datagram));

  auto Outcome = SendFrames(Service, Sender, Header, Data, Datagram);
  // Frames that went to an ARP queue before the error would otherwise still be sent, as parts of a
  // datagram that cannot be completed.
  if (!Outcome) Datagram.CancelQueuedFrames(Outcome.Status());
  return Outcome;
}

Result<> SendOwnPacket(Ip4Service& Service, const IP4_HEADER& Header, PacketBuffer Data) {
  if (Service.OwnPackets.Count() >= MaxOwnPackets) Service.OwnPackets.First()->CancelQueuedFrames(EFI_ABORTED);
  IP4_SENDER Sender{.Interface = Shared{ChooseInterface(Service, Header.Destination)}};
  if (!Sender.Interface) return EFI_NO_MAPPING;

  Shared Datagram{TRY(Make<IP4_TRANSMIT_WRAP>())};
  Service.OwnPackets.Append(*Datagram);
  // The datagram keeps the bytes until its last frame has gone. The fragment record below may die
  // with this call, because each frame has a table of its own.
  Datagram->OwnData = std::move(Data);
  PACKET_FRAGMENT Whole = FragmentOf(Datagram->OwnData.Data());
  return SendIpv4Packet(Service, Sender, Header, PacketView{{&Whole, 1}}, *Datagram);
}
