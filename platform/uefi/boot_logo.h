// The platform's note of the logo that is on the screen, which it hands to the operating system.
#pragma once

#include "platform/uefi/types.h"

struct BOOT_LOGO_PROTOCOL {
  static constexpr EFI_GUID Guid = "CDEA2BD3-FC25-4C1C-B97C-B31186064990"_guid;

  // Without pixels, says that there is no logo any more.
  EFI_STATUS (*SetBootLogo)(BOOT_LOGO_PROTOCOL* This, const void* Pixels, size_t X, size_t Y, size_t Width,
                            size_t Height);
};
