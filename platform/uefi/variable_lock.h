// The platform's way to make a variable read-only for the rest of the boot.
#pragma once

#include "platform/uefi/types.h"

struct VARIABLE_LOCK_REQUEST_PROTOCOL {
  static constexpr EFI_GUID Guid = "CD3D0A05-9E24-437C-A891-1EE053DB7638"_guid;

  EFI_STATUS (*SubmitLockRequest)(const VARIABLE_LOCK_REQUEST_PROTOCOL* This, const char16_t* VariableName,
                                  const EFI_GUID* VendorGuid);
};
