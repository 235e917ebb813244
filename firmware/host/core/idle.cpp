// Sleeping, the services that wait, and the recognition of polling loops.
#include "firmware/host/core/idle.h"

#include <stdlib.h>

#include <algorithm>

#include "firmware/host/core/core.h"

namespace Host {
namespace {

using namespace std::chrono_literals;

constexpr Duration Forever = Duration::max();

// So many of a kind in a row make a loop that waits.
constexpr uint32_t WaitingCheckpoints = 4096;
constexpr uint32_t WaitingEmptyPolls = 32;
constexpr uint32_t WaitingKeyPolls = 128;

// How long such a loop rests between two passes.
constexpr Duration VirtualRest = 10ms;
constexpr Duration RealRest = 1ms;

// What a virtual clock charges where it cannot jump, so that even a busy loop reaches its time-out.
constexpr Duration BusyStep = 100us;

struct IDLER {
  POLLING Polling;
  bool Virtual = Settings().VirtualClock;
  bool SkipSleep = false;
  Duration Deadline = Forever;
};
constinit IDLER* Idler;

// Says whether a descriptor is ready.
bool Block(std::vector<pollfd>& Descriptors, Duration Longest) {
  if (Descriptors.empty() && Longest == 0s) return false;
  timespec Limit{Longest / 1s, std::chrono::nanoseconds{Longest % 1s}.count()};
  return ppoll(Descriptors.data(), Descriptors.size(), Longest == Forever ? nullptr : &Limit, nullptr) > 0;
}

void PassVirtualTime(Duration Time) {
  AdvanceVirtualClock(Time);
  if (Uptime() <= Idler->Deadline) return;
  Violation("the firmware hangs: its time is up");
  abort();  // outside Machine::Run nothing else ends the loop
}

// Until something happens, or at most so long. False if nothing can ever happen.
bool Sleep(Duration Longest) {
  if (std::exchange(Idler->SkipSleep, false)) return true;
  if (auto Due = NextTimerDue()) Longest = std::min(Longest, *Due - Uptime());
  SLEEP Plan{.Longest = Longest};
  for (auto& Sleeper : Devices()) Sleeper->BeforeSleep(Plan);
  Plan.Longest = std::max(Plan.Longest, Duration::zero());
  if (Plan.Longest == Forever && Plan.Descriptors.empty()) return false;

  if (Idler->Virtual && Plan.Longest != Forever) {
    PassVirtualTime(Block(Plan.Descriptors, 0s) ? std::min(Plan.Longest, BusyStep) : Plan.Longest);
  } else {
    Block(Plan.Descriptors, Plan.Longest);
  }
  for (auto& Sleeper : Devices()) Sleeper->AfterSleep(Plan);
  RunDueWork();
  return true;
}

void Rest() { Sleep(Idler->Virtual ? VirtualRest : RealRest); }

// The firmware may be suspended in here while a test adds devices, which moves the list.
void AnnounceKeyWait(bool Timed) {
  for (size_t Index = 0; Index < Devices().size(); ++Index) Devices()[Index]->OnKeyWait(Timed);
}

void RestForKey() {
  AnnounceKeyWait(SwapPolling({}).SawTimer);
  Rest();
}

// The status of the first event that is not merely unsignalled, with its index; or EFI_NOT_READY.
EFI_STATUS CheckAll(std::span<const EFI_EVENT> Events, size_t& Index) {
  Idler->Polling = {.ByMachine = true};
  Finally Done{[] { Idler->Polling.ByMachine = false; }};
  for (size_t Candidate = 0; Candidate < Events.size(); ++Candidate) {
    if (EFI_STATUS Status = BootServices->CheckEvent(Events[Candidate]); Status != EFI_NOT_READY) {
      Index = Candidate;
      return Status;
    }
  }
  return EFI_NOT_READY;
}

EFI_STATUS WaitForEvent(size_t Count, const EFI_EVENT* Events, size_t* Index) {
  if (Count == 0 || !Events || !Index) return EFI_INVALID_PARAMETER;
  if (CurrentTpl() != TPL_APPLICATION) return EFI_UNSUPPORTED;
  // A device may bring a key when it hears of the wait, so the events are looked at again before the sleep.
  for (bool Announced = false;;) {
    if (EFI_STATUS Status = CheckAll({Events, Count}, *Index); Status != EFI_NOT_READY) return Status;
    Announced = !Announced && Idler->Polling.KeyPolls != 0;
    if (Announced) {
      AnnounceKeyWait(Idler->Polling.SawTimer);
    } else if (!Sleep(Forever)) {
      Violation("the firmware hangs: it waits for an event that nothing can signal");
      return EFI_DEVICE_ERROR;
    }
  }
}

EFI_STATUS Stall(size_t Microseconds) {
  constexpr size_t Longest = std::chrono::microseconds{std::chrono::years{1000}}.count();
  Duration End = Uptime() + std::chrono::microseconds{std::min(Microseconds, Longest)};
  for (RunDueWork(); Uptime() < End;) Sleep(End - Uptime());
  return EFI_SUCCESS;
}

}  // namespace

void StartIdling(EFI_BOOT_SERVICES& Services) {
  CreateUntilPowerOff(Idler);
  Services.WaitForEvent = WaitForEvent;
  Services.Stall = Stall;
}

void LimitTime(Duration Allowed) { Idler->Deadline = Uptime() + Allowed; }
void SkipNextSleep() { Idler->SkipSleep = true; }
POLLING SwapPolling(POLLING Replacement) { return std::exchange(Idler->Polling, Replacement); }

void NoteProgress() {
  if (!Idler->Polling.ByMachine) Idler->Polling = {};
}

void NoteCheckpoint() {
  if (!Idler->Virtual || ++Idler->Polling.Checkpoints < WaitingCheckpoints) return;
  Idler->Polling.Checkpoints = 0;
  Rest();
}

void NoteEmptyPoll() {
  if (!Idler->Polling.ByMachine && ++Idler->Polling.EmptyPolls >= WaitingEmptyPolls) Rest();
}

void NoteUnsignalled(bool IsRunningTimer) {
  Idler->Polling.SawTimer |= IsRunningTimer;
  if (Idler->Polling.ByMachine) return;
  if (Idler->Polling.KeyPolls >= WaitingKeyPolls) return RestForKey();
  if (!IsRunningTimer) return NoteCheckpoint();
  if (Idler->Virtual) PassVirtualTime(BusyStep);
  NoteEmptyPoll();
}

// A key event's notification is no place to rest, for its high priority. So this acts later than NoteUnsignalled.
void NoteNoKey() {
  Idler->Polling.EmptyPolls = 0;
  if (++Idler->Polling.KeyPolls >= 2 * WaitingKeyPolls && !Idler->Polling.ByMachine) RestForKey();
}

}  // namespace Host
