// Installing a stand-in that gives way to the firmware's own service.
#pragma once

#include "platform/base/protocol.h"

// For good, on the launcher's handle.
template <class Protocol>
Result<> InstallIfAbsent(Protocol& Interface) {
  if (!LocateProtocol<Protocol>()) TRY(InstalledProtocol::Install<Protocol>(ThisImage, &Interface)).Keep();
  return {};
}
