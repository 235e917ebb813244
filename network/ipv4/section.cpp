// Sections, and the serving of completions at their end.
#include "network/ipv4/section.h"

#include "network/common/deferred_call.h"
#include "network/ipv4/service.h"

namespace {

// Notifications read and write these three at any moment.
constinit volatile size_t Depth = 0;
constinit volatile bool HasMarks = false;
constinit volatile bool CallQueued = false;

constinit bool UserSignalled = false;
constinit bool Dispatching = false;

void ServeMarks() {
  while (HasMarks) {
    HasMarks = false;
    Depth = 1;
    for (Ip4Service& Service : Ip4Services) Service.ServeCompletions();
    Depth = 0;
  }
}

// A user's deferred call tends to hand in its next token, which may complete at once. The dispatcher that is running
// will come to that call too; starting another would nest as deep as packets are queued.
void DispatchUsersCalls() {
  if (!std::exchange(UserSignalled, false) || std::exchange(Dispatching, true)) return;
  DispatchDeferredCalls();
  Dispatching = false;
}

void ServeLater(void*) {
  CallQueued = false;
  DriverSection Section;
}

}  // namespace

DriverSection::DriverSection() { Depth = Depth + 1; }

DriverSection::~DriverSection() {
  Depth = Depth - 1;
  if (Depth != 0) return;
  ServeMarks();
  DispatchUsersCalls();
}

Result<> Completion::Create() {
  Signal = TRY(Event::Create<&Completion::Mark>(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, this));
  return {};
}

void Completion::Mark() {
  Marked = true;
  HasMarks = true;
  if (Depth == 0 && !CallQueued) CallQueued = QueueDeferredCall(ServeLater, nullptr).has_value();
}

void SignalUser(EFI_EVENT UserEvent) {
  BootServices->SignalEvent(UserEvent);
  UserSignalled = true;
}
