// Taking the initiator's address from DHCP, and the target from the root path (RFC 4173).
#pragma once

#include "network/iscsi/session/session.h"

// Obtains a lease and puts it into the session's settings. If they want the target too, only an offer that names one
// is taken.
Result<> RunIscsiDhcp(ISCSI_SESSION& Session, EFI_HANDLE Controller);
