// The platform's deferred calls: work that a notification at TPL_NOTIFY leaves to be done at TPL_CALLBACK.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/deferred_call.h"

// A driver's entry point calls this. Without the protocol, queueing is EFI_UNSUPPORTED.
void LocateDeferredCalls();

Result<> QueueDeferredCall(DEFERRED_PROCEDURE Procedure, void* Context);
void DispatchDeferredCalls();
