// The way out, for the datagrams of instances and for the service's own: IPsec, the next hop, and fragmentation.
#pragma once

#include "network/ipv4/interface.h"
#include "network/ipv4/route_table.h"

class Ip4Service;

// Starts the datagram numbers at a value that differs from boot to boot.
void SeedIdentification();

struct IP4_SENDER {
  Shared<Ip4Interface> Interface;
  Shared<RouteTable> Routes;  // asked before the service's; may be none
  uint32_t Gateway = 0;       // if not 0, no route is looked for
  bool Raw = false;           // its header has a number already, and its datagram is never fragmented
};

// An error cancels the frames that were queued before it.
Result<> SendIpv4Packet(Ip4Service& Service, const IP4_SENDER& Sender, IP4_HEADER Header, PacketView Data,
                        IP4_TRANSMIT_WRAP& Datagram);

// Sends from the interface that suits the destination best.
Result<> SendOwnPacket(Ip4Service& Service, const IP4_HEADER& Header, PacketBuffer Data);
