// Putting an HII protocol in the place of the firmware's, whose own may lack much of what forms need.
#pragma once

#include "platform/base/protocol.h"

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
