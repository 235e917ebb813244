// Events, timers and task priorities, each with its owner.
#pragma once

#include "platform/base/firmware.h"
#include "platform/base/result.h"

// Timers count in units of 100 ns.
inline constexpr uint64_t TicksPerMillisecond = 10'000;
inline constexpr uint64_t TicksPerSecond = 1000 * TicksPerMillisecond;

// Closes its event.
class Event {
 public:
  constexpr Event() = default;
  Event(Event&& Other) : Handle(Other.Release()) {}
  ~Event() { Close(); }
  Event& operator=(Event&& Other);

  static Result<Event> Create(uint32_t Type = 0, EFI_TPL Tpl = TPL_CALLBACK, EFI_EVENT_NOTIFY Notify = nullptr,
                              void* Context = nullptr);

  // An event that notifies a member function: `Event::Create<&Link::OnTick>(Type, TPL_CALLBACK, this)`.
  template <auto Member, class Class>
  static Result<Event> Create(uint32_t Type, EFI_TPL Tpl, Class* Object) {
    auto Notify = [](EFI_EVENT, void* Context) { static_cast<void>((static_cast<Class*>(Context)->*Member)()); };
    return Create(Type, Tpl, Notify, Object);
  }

  // A timer without a notification, due once after some ticks: a time-out to poll or wait for.
  static Result<Event> After(uint64_t Ticks);

  Result<> SetTimer(EFI_TIMER_DELAY Type, uint64_t Ticks) const { return BootServices->SetTimer(Handle, Type, Ticks); }
  void Signal() const { BootServices->SignalEvent(Handle); }

  // Whether it was signalled, which this clears.
  bool Check() const { return BootServices->CheckEvent(Handle) == EFI_SUCCESS; }

  EFI_EVENT Get() const { return Handle; }
  explicit operator bool() const { return Handle != nullptr; }
  EFI_EVENT Release() { return std::exchange(Handle, nullptr); }
  void Close();

 private:
  EFI_EVENT Handle = nullptr;
};

// Waits for one event, at TPL_APPLICATION.
Result<> WaitFor(EFI_EVENT Awaited);

// Holds a task priority until the end of the scope.
class [[nodiscard]] RaisedTpl {
 public:
  explicit RaisedTpl(EFI_TPL Tpl) : Previous(BootServices->RaiseTPL(Tpl)) {}
  RaisedTpl(const RaisedTpl&) = delete;
  ~RaisedTpl() { BootServices->RestoreTPL(Previous); }

 private:
  EFI_TPL Previous;
};
