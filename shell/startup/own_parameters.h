// The Shell's own shell-parameters instance, on its image handle.
#pragma once

#include "platform/base/protocol.h"
#include "shell/line/arguments.h"
#include "shell/state.h"

// A Shell that another one started takes the place, and the streams, of the instance that it finds there, and gives
// the place back at its end.
class OwnParametersInstallation {
 public:
  OwnParametersInstallation() = default;
  ~OwnParametersInstallation();

  Result<> Install(Vector<String> Words);

 private:
  ArgumentScope Arguments{ShellState.OwnParameters};
  InstalledProtocol Installed;
  EFI_SHELL_PARAMETERS_PROTOCOL* ParentParameters = nullptr;
};
