// Running the firmware, and the ways in which that ends: a return, a pause, a reset, a violation or a stray access.
#include <inttypes.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include "firmware/host/core/core.h"
#include "firmware/host/core/fiber.h"
#include "firmware/host/core/idle.h"
#include "firmware/host/text.h"

namespace Host {
namespace {

constexpr int AccessSignals[] = {SIGSEGV, SIGBUS};

struct RUNNER {
  std::optional<Fiber> Work;
  RUN_STATE State;
  bool PoweringOff = false;
  struct sigaction FormerActions[std::size(AccessSignals)];
};
constinit RUNNER* Runner;

bool IsInsideWork() { return Runner->Work && Runner->Work->IsInside(); }

void Stop(RUN_STATE Reason) {
  Runner->State = std::move(Reason);
  DropNotifications();
  if (!IsInsideWork()) return;
  DropRaisedTpl();
  Runner->Work->LeaveForGood();
}

void RestoreSignalActions() {
  for (size_t Index = 0; Index < std::size(AccessSignals); ++Index)
    sigaction(AccessSignals[Index], &Runner->FormerActions[Index], nullptr);
}

void OnStrayAccess(int, siginfo_t* Cause, void*) {
  // Outside the firmware's work it is the process's own crash, which happens again on return.
  if (!IsInsideWork()) return RestoreSignalActions();
  // The processor does not say which address it was if no page table could hold it.
  if (Cause->si_code == SI_KERNEL) return Violation("stray access at an address beyond the address space");
  char Message[64];
  snprintf(Message, sizeof Message, "stray access at address 0x%" PRIXPTR, reinterpret_cast<uintptr_t>(Cause->si_addr));
  Violation(Message);
}

// The handler has a stack of its own, as the access may be the overflow of the firmware's.
void CatchStrayAccesses() {
  static char HandlerStack[256 << 10];
  stack_t Current{};
  stack_t Ours{.ss_sp = HandlerStack, .ss_size = sizeof HandlerStack};
  if (sigaltstack(nullptr, &Current) == 0 && (Current.ss_flags & SS_DISABLE)) sigaltstack(&Ours, nullptr);

  struct sigaction Action{};
  Action.sa_sigaction = OnStrayAccess;
  Action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (size_t Index = 0; Index < std::size(AccessSignals); ++Index)
    sigaction(AccessSignals[Index], &Action, &Runner->FormerActions[Index]);
  AtPowerOff(RestoreSignalActions);
}

// The data begins with a text (UEFI 2.10, 8.5.1).
void ResetSystem(EFI_RESET_TYPE Type, EFI_STATUS Status, size_t DataSize, const void* Data) {
  std::u16string Text;
  ByteView Given = BytesAt(Data, Data ? DataSize : 0);
  while (char16_t Unit = OrEmpty(ReadAt<char16_t>(Given, Text.size() * sizeof(char16_t)))) Text += Unit;
  ResetMachine(Type, Status, ToUtf8(Text));
}

}  // namespace

void StartRunning(EFI_RUNTIME_SERVICES& Services) {
  CreateUntilPowerOff(Runner);
  CatchStrayAccesses();
  Services.ResetSystem = ResetSystem;
}

void StopRunning() {
  Runner->PoweringOff = true;
  Runner->Work.reset();
  DropNotifications();
  DropRaisedTpl();
}

bool IsStopped() {
  return Runner->PoweringOff || Runner->State.Kind == RUN_STATE::Reset || Runner->State.Kind == RUN_STATE::Halted;
}

void ResetMachine(EFI_RESET_TYPE Type, EFI_STATUS Status, std::string Message) {
  Stop({RUN_STATE::Reset, Type, Status, std::move(Message)});
}

void Violation(const std::string& Message) {
  if (Runner->PoweringOff) return;
  if (Settings().OnViolation) {
    Settings().OnViolation(Message);
  } else if (!IsInsideWork()) {
    fprintf(stderr, "corvane: %s\n", Message.c_str());
    abort();
  }
  if (IsInsideWork()) Stop({.Kind = RUN_STATE::Halted, .Message = Message});
}

bool Pause() {
  if (!IsInsideWork()) return false;
  Runner->State.Kind = RUN_STATE::Paused;
  Runner->Work->Leave();
  SkipNextSleep();
  return true;
}

const RUN_STATE& Machine::Run(std::function<void()> Work) {
  if (Runner->State.Kind != RUN_STATE::Returned || IsInsideWork()) {
    Violation("the machine cannot take new work: it is busy, reset or halted");
    return State();
  }
  Runner->Work.emplace(std::move(Work)).Enter();
  return State();
}

const RUN_STATE& Machine::Resume() {
  if (Runner->State.Kind != RUN_STATE::Paused) return State();
  Runner->State = {};
  Runner->Work->Enter();
  return State();
}

const RUN_STATE& Machine::State() const { return Runner->State; }

}  // namespace Host
