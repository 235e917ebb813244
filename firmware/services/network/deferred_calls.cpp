// The queue of deferred calls, and the event that empties it when nobody else does.
#include "firmware/services/network/deferred_calls.h"

#include <optional>

#include "platform/base/event.h"
#include "platform/base/protocol.h"
#include "platform/uefi/deferred_call.h"

namespace {

// Room that is there from the start, so that a completion is not lost when memory runs out.
constexpr size_t ReservedCalls = 256;

class DeferredCalls : public DEFERRED_CALL_PROTOCOL {
 public:
  DeferredCalls() : DEFERRED_CALL_PROTOCOL{Thunk<&DeferredCalls::Queue>, Thunk<&DeferredCalls::Dispatch>} {}

  Result<> Prepare() {
    Reminder = TRY(Event::Create<&DeferredCalls::OnReminder>(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
    return Calls.Reserve(ReservedCalls);
  }

 private:
  struct CALL {
    EFI_TPL Tpl;
    DEFERRED_PROCEDURE Procedure;
    void* Context;
  };

  Result<> Queue(EFI_TPL Tpl, DEFERRED_PROCEDURE Procedure, void* Context) {
    if (!Procedure || Tpl < TPL_APPLICATION || Tpl > TPL_NOTIFY) return EFI_INVALID_PARAMETER;
    RaisedTpl Lock{TPL_NOTIFY};
    TRY(Calls.Append({Tpl, Procedure, Context}));
    if (!std::exchange(IsReminderDue, true)) Reminder.Signal();
    return {};
  }

  Result<> Dispatch() {
    if (Calls.empty()) return EFI_NOT_FOUND;
    EFI_STATUS Status = EFI_NOT_FOUND;
    while (auto Call = TakeCall()) {
      RaisedTpl AsAsked{Call->Tpl};
      Call->Procedure(Call->Context);
      Status = EFI_SUCCESS;
    }
    return Status;
  }

  // The oldest call that may run at the present priority.
  std::optional<CALL> TakeCall() {
    if (Calls.empty()) return {};
    EFI_TPL Present = BootServices->RaiseTPL(TPL_NOTIFY);
    Finally Restore{[&] { BootServices->RestoreTPL(Present); }};
    CALL* Found = Calls.FindIf([&](const CALL& Call) { return Call.Tpl >= Present; });
    if (!Found) return {};
    return Calls.Take(Found - Calls.data());
  }

  void OnReminder() {
    IsReminderDue = false;
    Ignore(Dispatch());
  }

  Vector<CALL> Calls;
  Event Reminder;  // runs the calls that nobody has dispatched by the time the priority falls
  bool IsReminderDue = false;
};

constinit DEFERRED_CALL_PROTOCOL* Installed;

}  // namespace

Result<> InstallDeferredCalls() {
  Installed = OrEmpty(LocateProtocol<DEFERRED_CALL_PROTOCOL>());
  if (Installed) return {};
  auto Own = TRY(Make<DeferredCalls>());
  TRY(Own->Prepare());
  TRY(InstalledProtocol::Install<DEFERRED_CALL_PROTOCOL>(nullptr, Own.Get())).Keep();
  Installed = Own.Release();
  return {};
}

void RunDeferredCalls() { Installed->Dispatch(Installed); }
