// The counters behind fault injection.
#include "firmware/host/faults.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Host {
namespace {

struct INJECTION {
  uint64_t Countdown = 0;  // 0 while none is due
  FAULT_SPAN Span = FAULT_SPAN::Once;
  bool Struck = false;
};
constinit std::array<INJECTION, std::to_underlying(FAULT::VariableWrite) + 1> Injections;
std::function<bool(FAULT)> CurrentJudge;

}  // namespace

void InjectFault(FAULT Kind, uint64_t Nth, FAULT_SPAN Span) { Injections[std::to_underlying(Kind)] = {Nth, Span}; }

void JudgeFaults(std::function<bool(FAULT)> Judge) { CurrentJudge = std::move(Judge); }

bool ClearFaults() {
  CurrentJudge = nullptr;
  return std::ranges::any_of(std::exchange(Injections, {}), &INJECTION::Struck);
}

bool FaultStrikes(FAULT Kind) {
  if (CurrentJudge) return CurrentJudge(Kind);
  INJECTION& Injection = Injections[std::to_underlying(Kind)];
  if (Injection.Countdown == 0) return false;
  if (--Injection.Countdown != 0) return false;
  if (Injection.Span == FAULT_SPAN::FromThenOn) Injection.Countdown = 1;
  Injection.Struck = true;
  return true;
}

}  // namespace Host
