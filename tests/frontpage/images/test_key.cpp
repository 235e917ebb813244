// An application that sets the variable behind token 1 of the launcher's configuration database.
#include "platform/base/variable.h"
#include "platform/image/entry.h"
#include "platform/image/launch_options.h"

EFI_STATUS ImageMain() {
  constexpr uint32_t Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  return WriteVariable(TestKeyVariable, LauncherVendorGuid, Attributes, BytesOf(uint8_t{1})).Status();
}
