// An application that says how it was booted. With the load options "fail" it fails.
#include "platform/base/device_path_text.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/image/entry.h"
#include "platform/uefi/image.h"

EFI_STATUS ImageMain() {
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  auto* Path = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(
      TRY(HandleProtocol(ThisImage, EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID)));
  auto Options = TRY(TextFromBytes(BytesAt(Self->LoadOptions, Self->LoadOptionsSize)));
  PrintToConsole("Boot%04x [%s] %s\n", TRY(ReadVariableAs<uint16_t>(u"BootCurrent")), Options,
                 TRY(DevicePathToText(TRY(DevicePathView::From(Path)))));
  if (std::exchange(Options, {}) != u"fail") return EFI_SUCCESS;  // Exit runs no destructors
  return BootServices->Exit(ThisImage, EFI_ABORTED, sizeof u"why", TRY(TRY(String::From(u"why")).Release()));
}
