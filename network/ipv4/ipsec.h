// Passing datagrams through the platform's IPsec, where it has one.
#pragma once

#include "network/ipv4/link.h"

class Ip4Service;

// From the driver's entry until its unloading.
Result<> WatchForIpsec();
void StopWatchingForIpsec();

enum class IPSEC_MODE { Transport, Tunnel };

// Leaves in the packet what IPsec made of it. Out of a tunnel comes data that begins with a header of its own.
Result<IPSEC_MODE> ProcessInboundIpsec(Ip4Service& Service, IP4_RECEIVED_PACKET& Packet);

// Gives the data to send, and may change the header. The datagram keeps what IPsec lends.
Result<PacketView> ProcessOutboundIpsec(Ip4Service& Service, IP4_HEADER& Header, PacketView Data,
                                        IP4_TRANSMIT_WRAP& Datagram);
