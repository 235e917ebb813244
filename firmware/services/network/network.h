// The network stack around Quillon. Below it stand the deferred calls and the link driver, which gives every simple
// network card VLAN configuration, managed network, ARP and DHCP4; above it stands TCP4.
#pragma once

#include "platform/base/result.h"

// Installs the deferred calls and the two drivers, which start when their controllers are connected.
Result<> InstallNetworkServices();
