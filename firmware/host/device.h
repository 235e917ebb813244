// What the hosted machine and its devices know of each other, beyond the system table.
#pragma once

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "firmware/host/faults.h"
#include "firmware/host/ledger.h"

namespace Host {

// The unit of SetTimer.
using Duration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// The time since power-on, by the machine's clock.
Duration Uptime();

// One sleep of an idle machine. It ends when a descriptor is ready or Longest has passed. A virtual clock only looks at
// the descriptors, and jumps if none is ready.
struct SLEEP {
  std::vector<pollfd> Descriptors;
  Duration Longest;
};

// A device that must act while the firmware is busy uses a timer event, as a driver would.
class Device {
 public:
  virtual ~Device() = default;

  // Adds the descriptors that should wake the machine, and may shorten the sleep.
  virtual void BeforeSleep(SLEEP&) {}
  virtual void AfterSleep(const SLEEP&) {}

  // The firmware has nothing to do until a key comes or, if Timed, until a timer that it also waits for is due.
  virtual void OnKeyWait([[maybe_unused]] bool Timed) {}
};

// A keyboard says so whenever ReadKeyStroke or a key event's notification finds no key. That is how the machine tells
// a wait for a key, by WaitForEvent or in a loop, from other waits.
void NoteNoKey();

// Any other device says so when it is polled and has nothing, so that a polling loop sleeps or moves a virtual clock.
void NoteEmptyPoll();

// The firmware broke a rule. Inside Machine::Run this halts the machine and does not return.
void Violation(const std::string& Message);

// A violation if the task priority is above the highest at which this service or member may be called.
void RequireTpl(EFI_TPL Highest, const char* Service);

// To be called after a change of the system table, such as of its consoles.
void UpdateSystemTableCrc();

}  // namespace Host
