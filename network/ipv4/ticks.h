// The driver's time-outs are counts of a service's ticks, of which there is one each second.
#pragma once

#include <stdint.h>

// Rounded up, so that only 0 stays "no limit".
constexpr uint32_t ToTicks(uint32_t Microseconds) {
  constexpr uint64_t MicrosecondsPerTick = 1'000'000;
  return static_cast<uint32_t>((Microseconds + MicrosecondsPerTick - 1) / MicrosecondsPerTick);
}

// Takes a tick off a count that is running, and says whether that was its last.
constexpr bool CountDown(uint32_t& Ticks) {
  if (Ticks == 0) return false;
  return --Ticks == 0;
}
