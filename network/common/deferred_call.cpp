// The drivers' side of the deferred-call protocol.
#include "network/common/deferred_call.h"

#include "platform/base/protocol.h"

namespace {
constinit DEFERRED_CALL_PROTOCOL* DeferredCalls = nullptr;
}

void LocateDeferredCalls() { DeferredCalls = OrEmpty(LocateProtocol<DEFERRED_CALL_PROTOCOL>()); }

Result<> QueueDeferredCall(DEFERRED_PROCEDURE Procedure, void* Context) {
  if (!DeferredCalls) return EFI_UNSUPPORTED;
  return DeferredCalls->Queue(DeferredCalls, TPL_CALLBACK, Procedure, Context);
}

void DispatchDeferredCalls() {
  if (DeferredCalls) DeferredCalls->Dispatch(DeferredCalls);
}
