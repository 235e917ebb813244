// The platform's extension of the form browser, which knows whether a saved change still waits for a reset.
#pragma once

#include "platform/uefi/types.h"

struct FORM_BROWSER_EXTENSION_PROTOCOL {
  static constexpr EFI_GUID Guid = "A770C357-B693-4E6D-A6CF-D21C728E550B"_guid;

  bool (*IsResetRequired)();
};
