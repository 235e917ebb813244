// The platform's deferred calls. A notification at a high task priority queues its work here, and the work runs at a
// lower priority when somebody next dispatches.
#pragma once

#include "platform/uefi/types.h"

using DEFERRED_PROCEDURE = void (*)(void* Context);

struct DEFERRED_CALL_PROTOCOL {
  static constexpr EFI_GUID Guid = "480F8AE9-0C46-4AA9-BC89-DB9FBA619806"_guid;

  EFI_STATUS (*Queue)(DEFERRED_CALL_PROTOCOL* This, EFI_TPL Tpl, DEFERRED_PROCEDURE Procedure, void* Context);
  // Runs, oldest first and each at its own priority, the calls queued at the caller's priority or above. It may be
  // called from within a deferred call. EFI_NOT_FOUND when none ran.
  EFI_STATUS (*Dispatch)(DEFERRED_CALL_PROTOCOL* This);
};
static_assert(sizeof(DEFERRED_CALL_PROTOCOL) == 16);
