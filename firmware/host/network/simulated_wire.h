// A wire that ends in the process itself: it records what the card sends, brings it any frame, and can play a
// neighbour that answers ARP, ping and DHCP, on whichever VLAN it is asked.
#pragma once

#include "firmware/host/network/reassembler.h"

class SimulatedWire : public Wire {
 public:
  void Send(ByteView Data) override;

  // At TPL_APPLICATION the drivers have dealt with the frame when this returns.
  void Inject(ByteView Data) const { Deliver(Data); }
  std::vector<Frame> TakeSent() { return std::exchange(Sent, {}); }

  std::vector<Frame> Sent;
  bool Records = true;
  std::function<void(ByteView Data)> OnSend;  // for a peer of one's own; may Inject

  NETWORK_STATION Peer = GatewayStation;
  bool AnswersArp = false;
  bool AnswersPing = false;  // to any address, from that address
  bool AnswersDhcp = false;
  EFI_IPv4_ADDRESS LeasedAddress = CardStation.Address;  // with StationMask, the peer as router, and a name server
  Frame MoreDhcpOptions;                                 // as on the wire
  size_t DhcpRefusals = 0;                               // so many requests are refused before one is granted

 private:
  void Answer(const PARSED_FRAME& Question, ByteView Reply) const;
  void AnswerArp(const PARSED_FRAME& Question) const;
  void AnswerPing(const PARSED_FRAME& Question, INTERNET_DATAGRAM Datagram);
  void AnswerDhcp(const PARSED_FRAME& Question, ByteView Datagram);

  Reassembler Fragments;
};
