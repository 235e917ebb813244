// Installing a stand-in: it either gives way to the firmware's own service, or takes the place of one that lacks much.
#pragma once

#include "platform/base/protocol.h"

// For good, on the launcher's handle.
template <class Protocol>
Result<> InstallIfAbsent(Protocol& Interface) {
  if (!LocateProtocol<Protocol>()) TRY(InstalledProtocol::Install<Protocol>(ThisImage, &Interface)).Keep();
  return {};
}

// Afterwards Interface is the one that LocateProtocol finds.
template <class Protocol>
Result<> InstallOrReplace(Protocol& Interface) {
  auto Handles = TRY(HandlesWith(Protocol::Guid));
  if (Handles.empty()) TRY(InstalledProtocol::Install<Protocol>(nullptr, &Interface)).Keep();
  for (EFI_HANDLE Handle : Handles) {
    Protocol* Old = TRY(HandleProtocol<Protocol>(Handle));
    TRY(BootServices->ReinstallProtocolInterface(Handle, &Protocol::Guid, Old, &Interface));
  }
  return {};
}
