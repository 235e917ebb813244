// Events, timers and task priorities (UEFI 2.10, 7.1). There are no interrupts: timers fire when the firmware lowers
// its priority, checks an event, waits or stalls.
#include <algorithm>
#include <unordered_map>

#include "firmware/host/core/core.h"
#include "firmware/host/core/handles.h"
#include "firmware/host/core/idle.h"

namespace Host {
namespace {

// What a trigger time of 0 means.
constexpr Duration TimerTick = std::chrono::milliseconds{1};
// Keeps the sum of uptime and delay in SetTimer from overflowing, even for a tick count of
// UINT64_MAX.
constexpr Duration LongestTimer = std::chrono::years{1000};

struct IN_QUEUE;
struct IN_TIMERS;

// One node for each list lets an event be in both at once, as a periodic timer is while its
// notification waits. The handle is the object's own address, so the object must not move while it
// is open.
struct EVENT final : Holding, ListNode<IN_QUEUE>, ListNode<IN_TIMERS> {
  using Holding::Holding;
  std::string Describe() const override { return Type & EVT_TIMER ? "a timer event" : "an event"; }
  EFI_EVENT Handle() { return reinterpret_cast<EFI_EVENT>(this); }
  bool IsQueued() const { return ListNode<IN_QUEUE>::IsLinked(); }
  bool IsRunningTimer() const { return ListNode<IN_TIMERS>::IsLinked(); }

  uint32_t Type = 0;
  EFI_TPL Tpl = 0;
  EFI_EVENT_NOTIFY Notify = nullptr;
  void* Context = nullptr;
  std::optional<EFI_GUID> Group;
  // Set by each signal. CheckEvent clears it when it reports it, and RunNotification before it
  // calls a function of the signal kind.
  bool Signalled = false;
  Duration Due{};
  Duration Period{};  // 0 unless periodic
};

struct SCHEDULER {
  EFI_TPL Tpl = TPL_APPLICATION;
  List<EVENT, IN_QUEUE> Queue;    // the notifications to run, the highest priority first
  List<EVENT, IN_TIMERS> Timers;  // the soonest first
  // Owns the events; the two lists only link them.
  std::unordered_map<EFI_EVENT, std::unique_ptr<EVENT>> Events;
};
constinit SCHEDULER* Scheduler;

// Null for a null event, and after the violation for one that is not open.
EVENT* Find(EFI_EVENT Handle, const char* Service) {
  // The handle is looked up as a plain value before it is used as a pointer, so a stale one is
  // never followed.
  if (IsOpenEvent(Handle)) [[likely]]
    return reinterpret_cast<EVENT*>(Handle);
  if (Handle) Violation(std::string{Service} + " of an event that is closed or was never created");
  return nullptr;
}

// Behind all that it does not precede.
template <class Tag>
void InsertInOrder(List<EVENT, Tag>& Ordered, EVENT& Event, auto Precedes) {
  // An event that is already linked moves to its new place. The callers compare strictly, so
  // equals stay in the order in which they came.
  Ordered.Remove(Event);
  if (EVENT* Successor = Ordered.FindIf(Precedes)) return Ordered.InsertBefore(*Successor, Event);
  Ordered.Append(Event);
}

void Enqueue(EVENT& Event) {
  // An event that is already queued keeps its place, so several signals before the function runs
  // lead to one call.
  if (Event.IsQueued() || !Event.Notify || IsStopped()) return;
  InsertInOrder(Scheduler->Queue, Event, [&](const EVENT& Other) { return Event.Tpl > Other.Tpl; });
}

void Schedule(EVENT& Timer, Duration Due) {
  Timer.Due = Due;
  InsertInOrder(Scheduler->Timers, Timer, [&](const EVENT& Other) { return Due < Other.Due; });
}

void SignalOne(EVENT& Event) {
  Event.Signalled = true;
  // The function of a wait event is not queued here but by CheckEvent, when someone asks for the
  // event.
  if (Event.Type & EVT_NOTIFY_SIGNAL) Enqueue(Event);
}

void Signal(EVENT& Event) {
  if (!Event.Group) return SignalOne(Event);
  std::vector<EVENT*> Members;
  for (auto& [Handle, Other] : Scheduler->Events)
    if (Other->Group == Event.Group) Members.push_back(Other.get());
  // The hash table has no useful order; sorting by Serial gives members of equal priority a
  // defined one.
  std::ranges::sort(Members, {}, &EVENT::Serial);
  for (EVENT* Member : Members) SignalOne(*Member);
}

void FireDueTimers() {
  if (Scheduler->Timers.empty()) return;
  // Read once, so that a periodic timer always lands after Now and the loop comes to an end.
  const Duration Now = Uptime();
  for (EVENT* Timer; (Timer = Scheduler->Timers.First()) && Timer->Due <= Now;) {
    // A periodic timer goes back in on its own grid. Due at 100 with a period of 30 and seen at
    // 175, it is 75 late; 75 % 30 is 15, so the next time is 175 + 30 - 15 = 190, and 130 and 160
    // are skipped.
    Scheduler->Timers.Remove(*Timer);
    // Periods that were missed are not made up for.
    if (Timer->Period != Duration::zero()) Schedule(*Timer, Now + Timer->Period - (Now - Timer->Due) % Timer->Period);
    Signal(*Timer);
  }
}

// Whether a timer, when it fires, could signal a notification that runs above this priority. One whose notification
// must wait anyway may fire later without anyone seeing the difference, so a lowered priority then spares the clock.
bool MayNotifyAbove(EFI_TPL Tpl) {
  // A timer in a group counts whatever its own priority, since its other members may have higher
  // ones. Wait functions do not count, as only CheckEvent queues them.
  return Scheduler->Timers.FindIf([&](const EVENT& Timer) {
    return Timer.Group || (Timer.Type & EVT_NOTIFY_SIGNAL && Timer.Notify && Timer.Tpl > Tpl);
  });
}

// The function may close its own event.
void RunNotification(EVENT& Event) {
  // Copied, because the event may be gone when the function returns.
  const EFI_TPL Tpl = Event.Tpl;
  const EFI_TPL Interrupted = std::exchange(Scheduler->Tpl, Tpl);
  if (Event.Type & EVT_NOTIFY_SIGNAL) {
    // Cleared before the call, as the event may not be touched after it.
    Event.Signalled = false;
    // A signal function starts with an empty polling record, and the code it interrupted gets its
    // own back. A wait function is part of a check and keeps the current one.
    POLLING Outer = SwapPolling({});
    Event.Notify(Event.Handle(), Event.Context);
    SwapPolling(Outer);
  } else {
    Event.Notify(Event.Handle(), Event.Context);
  }
  RequireSameTpl(Tpl, "a notification function");
  Scheduler->Tpl = Interrupted;
}

void Dispatch() {
  // The head is read anew each time, since a function may queue, close or signal events. A nested
  // call runs only what is above the function's own priority.
  for (EVENT* Next; (Next = Scheduler->Queue.First()) && Next->Tpl > Scheduler->Tpl;) {
    Scheduler->Queue.Remove(*Next);
    RunNotification(*Next);
  }
}

[[gnu::cold]] void ReportTpl(const char* What, EFI_TPL Tpl, const char* Relation, EFI_TPL Other) {
  Violation(What + (" at task priority " + std::to_string(Tpl)) + Relation + std::to_string(Other));
}

EFI_TPL RaiseTpl(EFI_TPL Tpl) {
  // The old priority goes back to the caller, who hands it to RestoreTpl later.
  if (Tpl >= Scheduler->Tpl && Tpl <= TPL_HIGH_LEVEL) return std::exchange(Scheduler->Tpl, Tpl);
  ReportTpl("RaiseTPL", Scheduler->Tpl, " cannot go to ", Tpl);
  return Scheduler->Tpl;
}

void RestoreTpl(EFI_TPL Tpl) {
  if (Tpl > Scheduler->Tpl || Tpl < TPL_APPLICATION)
    return ReportTpl("RestoreTPL", Scheduler->Tpl, " cannot go to ", Tpl);
  // Only a lower priority lets more notifications run.
  if (std::exchange(Scheduler->Tpl, Tpl) != Tpl) {
    if (MayNotifyAbove(Tpl)) FireDueTimers();
    // Needed even if no timer was fired, as notifications signalled at the higher priority may be
    // waiting.
    Dispatch();
  }
  NoteCheckpoint();
}

bool IsValidType(uint32_t Type) {
  constexpr uint32_t Notifying = EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL;
  // Type 0 is valid: an event without a function, which is only signalled and checked.
  return (Type & ~(EVT_TIMER | EVT_RUNTIME | Notifying)) == 0 && (Type & Notifying) != Notifying;
}

EFI_STATUS Create(const void* Caller, uint32_t Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, void* Context,
                  const EFI_GUID* Group, EFI_EVENT* Handle) {
  RequireTpl(TPL_HIGH_LEVEL - 1, "CreateEvent");
  // These two types carry bits that IsValidType refuses, so they are turned into a plain signal
  // event in the matching group first.
  if (!Group && (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES || Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE)) {
    Group = Type == EVT_SIGNAL_EXIT_BOOT_SERVICES ? &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES
                                                  : &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
    Type = EVT_NOTIFY_SIGNAL;
  }
  const bool Notifies = Type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL);
  if (!Handle || !IsValidType(Type)) return EFI_INVALID_PARAMETER;
  // Dispatch runs only what is above the current priority, so a function at TPL_APPLICATION would
  // never run.
  if (Notifies && (!Notify || Tpl <= TPL_APPLICATION || Tpl >= TPL_HIGH_LEVEL)) return EFI_INVALID_PARAMETER;
  if (FaultStrikes(FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;

  auto Event = std::make_unique<EVENT>(Caller);
  Event->Type = Type;
  Event->Tpl = Tpl;
  // A function given without a notify bit is dropped, so that Enqueue has only the pointer to
  // test.
  Event->Notify = Notifies ? Notify : nullptr;
  Event->Context = Context;
  if (Group) Event->Group = *Group;
  *Handle = Event->Handle();
  Scheduler->Events.emplace(*Handle, std::move(Event));
  return EFI_SUCCESS;
}

EFI_STATUS CreateEvent(uint32_t Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, void* Context, EFI_EVENT* Handle) {
  // The address must be taken in the service itself; inside Create it would lie in this file and
  // not in the caller's code.
  return Create(__builtin_return_address(0), Type, Tpl, Notify, Context, nullptr, Handle);
}

EFI_STATUS CreateEventEx(uint32_t Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, void* Context, const EFI_GUID* Group,
                         EFI_EVENT* Handle) {
  return Create(__builtin_return_address(0), Type, Tpl, Notify, Context, Group, Handle);
}

EFI_STATUS CloseEvent(EFI_EVENT Handle) {
  RequireTpl(TPL_HIGH_LEVEL - 1, "CloseEvent");
  if (!Find(Handle, "CloseEvent")) return EFI_INVALID_PARAMETER;
  // Done while the event is still open, before the next line destroys it.
  CancelRegistrations(Handle);
  Scheduler->Events.erase(Handle);
  return EFI_SUCCESS;
}

EFI_STATUS SignalEvent(EFI_EVENT Handle) {
  EVENT* Event = Find(Handle, "SignalEvent");
  if (!Event) return EFI_INVALID_PARAMETER;
  Signal(*Event);
  // Functions above the caller's priority run before this returns; the others wait until the
  // priority is lowered.
  Dispatch();
  return EFI_SUCCESS;
}

EFI_STATUS CheckEvent(EFI_EVENT Handle) {
  RequireTpl(TPL_HIGH_LEVEL - 1, "CheckEvent");
  // Comes before the lookup, because a notification that runs here may close the event.
  RunDueWork();
  EVENT* Event = Find(Handle, "CheckEvent");
  if (!Event || (Event->Type & EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  if (!Event->Signalled && Event->Notify) {
    Enqueue(*Event);
    Dispatch();
    // The function may have closed the event, and then the pointer is stale. If the caller's
    // priority is too high for it, it stays queued and the event counts as not ready.
    if (!IsOpenEvent(Handle)) return EFI_INVALID_PARAMETER;
  }
  // Success uses the signal up, so the next check needs a new one.
  if (std::exchange(Event->Signalled, false)) return EFI_SUCCESS;
  NoteUnsignalled(Event->IsRunningTimer());
  return EFI_NOT_READY;
}

EFI_STATUS SetTimer(EFI_EVENT Handle, EFI_TIMER_DELAY Kind, uint64_t Ticks) {
  RequireTpl(TPL_HIGH_LEVEL - 1, "SetTimer");
  EVENT* Timer = Find(Handle, "SetTimer");
  if (!Timer || !(Timer->Type & EVT_TIMER) || Kind > TimerRelative) return EFI_INVALID_PARAMETER;
  NoteProgress();
  // Each valid call replaces the earlier setting. Cancelling leaves a signal that was already
  // given, and a notification that is already queued.
  Scheduler->Timers.Remove(*Timer);
  if (Kind == TimerCancel) return EFI_SUCCESS;
  const Duration Delay = Ticks == 0 ? TimerTick : Duration(std::min<uint64_t>(Ticks, LongestTimer.count()));
  Timer->Period = Kind == TimerPeriodic ? Delay : Duration::zero();
  Schedule(*Timer, Uptime() + Delay);
  return EFI_SUCCESS;
}

}  // namespace

void StartEvents(EFI_BOOT_SERVICES& Services) {
  CreateUntilPowerOff(Scheduler);
  Services.RaiseTPL = RaiseTpl;
  Services.RestoreTPL = RestoreTpl;
  Services.CreateEvent = CreateEvent;
  Services.CreateEventEx = CreateEventEx;
  Services.CloseEvent = CloseEvent;
  Services.SignalEvent = SignalEvent;
  Services.CheckEvent = CheckEvent;
  Services.SetTimer = SetTimer;
}

EFI_TPL CurrentTpl() { return Scheduler->Tpl; }
bool IsOpenEvent(EFI_EVENT Event) { return Scheduler->Events.contains(Event); }

std::optional<Duration> NextTimerDue() {
  // A point on the scale of Uptime, not a delay, and it may already have passed.
  if (EVENT* Timer = Scheduler->Timers.First()) return Timer->Due;
  return std::nullopt;
}

void RunDueWork() {
  FireDueTimers();
  Dispatch();
}

void RequireTpl(EFI_TPL Highest, const char* Service) {
  if (Scheduler->Tpl > Highest) ReportTpl(Service, Scheduler->Tpl, ", which is above ", Highest);
}

void RequireSameTpl(EFI_TPL Expected, const char* Called) {
  if (Scheduler->Tpl == Expected) return;
  ReportTpl((std::string{Called} + " returned").c_str(), Scheduler->Tpl, ", but was called at ", Expected);
  // Put back after the report, so that the caller goes on at the priority it had.
  Scheduler->Tpl = Expected;
}

void SilenceOrphanEvents() {
  for (auto& [Handle, Event] : Scheduler->Events) {
    if (!IsOrphan(*Event)) continue;
    // Without a function the event can't be queued again; the next line takes out a call that is
    // already waiting. The event itself stays open.
    Event->Notify = nullptr;
    Scheduler->Queue.Remove(*Event);
  }
}

void DropNotifications() {
  for (EVENT& Event : Scheduler->Queue) Scheduler->Queue.Remove(Event);
}

// Unlike RestoreTpl, this fires no timers and runs no notifications.
void DropRaisedTpl() { Scheduler->Tpl = TPL_APPLICATION; }

}  // namespace Host
