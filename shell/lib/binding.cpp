// Finds the shell's protocols: on the image's handle, where a root shell has both.
#include "shell/lib/binding.h"

#include "platform/base/protocol.h"

constinit EFI_SHELL_PROTOCOL* ShellProtocol = nullptr;
constinit EFI_SHELL_PARAMETERS_PROTOCOL* ShellParameters = nullptr;

Result<> ReinitializeShellLibrary() {
  ShellParameters = OrEmpty(HandleProtocol<EFI_SHELL_PARAMETERS_PROTOCOL>(ThisImage));
  ShellProtocol = OrEmpty(HandleProtocol<EFI_SHELL_PROTOCOL>(ThisImage));
  if (!ShellProtocol) ShellProtocol = OrEmpty(LocateProtocol<EFI_SHELL_PROTOCOL>());
  return ShellProtocol ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void ReleaseShellLibraryProtocols() {
  ShellProtocol = nullptr;
  ShellParameters = nullptr;
}
