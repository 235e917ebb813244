#include "platform/base/event.h"

Event& Event::operator=(Event&& Other) {
  Close();
  Handle = Other.Release();
  return *this;
}

Result<Event> Event::Create(uint32_t Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, void* Context) {
  EFI_EVENT Handle = nullptr;
  TRY(BootServices->CreateEvent(Type, Tpl, Notify, Context, &Handle));
  Event Created;
  Created.Handle = Handle;
  return Created;
}

Result<Event> Event::After(uint64_t Ticks) {
  auto Timer = TRY(Create(EVT_TIMER));
  TRY(Timer.SetTimer(TimerRelative, Ticks));
  return Timer;
}

void Event::Close() {
  if (Handle) BootServices->CloseEvent(Release());
}

Result<> WaitFor(EFI_EVENT Awaited) {
  size_t Index = 0;
  return BootServices->WaitForEvent(1, &Awaited, &Index);
}
