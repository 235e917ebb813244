// How the driver takes turns with its users and with the drivers below it.
//
// Those drivers complete our requests at TPL_NOTIFY, and may dispatch deferred calls from inside any call that we make.
// So a completion only leaves a mark, and its work is done when the outermost DriverSection ends: never in the middle
// of other work. If no section is open, a deferred call opens one. Should that call be lost for want of memory, the
// marks wait for the next timer.
#pragma once

#include "platform/base/event.h"

// Every way into the driver holds one of these. It runs at TPL_CALLBACK.
class [[nodiscard]] DriverSection {
 public:
  DriverSection();
  ~DriverSection();

 private:
  RaisedTpl Tpl{TPL_CALLBACK};
};

// The event by which a driver below says that a request is complete, and the mark that it leaves.
class Completion {
 public:
  Completion() = default;
  Completion(const Completion&) = delete;

  Result<> Create();
  EFI_EVENT Get() const { return Signal.Get(); }
  bool IsMarked() const { return Marked; }
  void Reset() { Marked = false; }

 private:
  void Mark();

  Event Signal;
  volatile bool Marked = false;
};

// Signals an event of a user's. The deferred calls that it queues are dispatched when the section ends.
void SignalUser(EFI_EVENT UserEvent);
