// Installs the Shell's parameters, or puts them in the place of its parent's.
#include "shell/startup/own_parameters.h"

#include "shell/streams/console_files.h"

namespace {

EFI_STATUS Reinstall(EFI_SHELL_PARAMETERS_PROTOCOL* Old, EFI_SHELL_PARAMETERS_PROTOCOL* New) {
  return BootServices->ReinstallProtocolInterface(ThisImage, &EFI_SHELL_PARAMETERS_PROTOCOL::Guid, Old, New);
}

}  // namespace

OwnParametersInstallation::~OwnParametersInstallation() {
  if (ParentParameters) Reinstall(&ShellState.OwnParameters, ParentParameters);
}

Result<> OwnParametersInstallation::Install(Vector<String> Words) {
  auto& Own = ShellState.OwnParameters;
  auto* Parent = OrEmpty(HandleProtocol<EFI_SHELL_PARAMETERS_PROTOCOL>(ThisImage));
  ShellState.IsRootInstance = !Parent;
  Own.StdIn = Parent ? Parent->StdIn : StdInConsoleFile;
  Own.StdOut = Parent ? Parent->StdOut : StdOutConsoleFile;
  Own.StdErr = Parent ? Parent->StdErr : StdErrConsoleFile;
  TRY(Arguments.Set(std::move(Words)));
  if (Parent) {
    TRY(Reinstall(Parent, &Own));
    ParentParameters = Parent;
  } else {
    Installed = TRY(InstalledProtocol::Install<EFI_SHELL_PARAMETERS_PROTOCOL>(ThisImage, &Own));
  }
  return {};
}
