// The way in: from a frame to the handlers of ICMP and IGMP, or to the instances that want it. What is malformed, is
// not for this host or finds no memory is dropped without a word; the error only says so.
#pragma once

#include "network/ipv4/header.h"

class Ip4Service;

Result<> AcceptFrame(Ip4Service& Service, PacketBuffer Frame);
Result<> DistributeToInstances(Ip4Service& Service, IP4_RECEIVED_PACKET Packet);
