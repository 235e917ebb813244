// ICMP (RFC 792): the service answers echo requests and follows redirects itself, and hands the rest to its instances.
#pragma once

#include "network/ipv4/header.h"

class Ip4Service;

Result<> ReceiveIcmp(Ip4Service& Service, IP4_RECEIVED_PACKET Packet);

// The protocol of the datagram of which an error message complains; none for any other message.
std::optional<uint8_t> FindProtocolInIcmpError(ByteView Message);

// The types and codes that an instance's mode data lists.
std::span<const EFI_IP4_ICMP_TYPE> SupportedIcmpTypes();
