// The clock by which ping times its replies, and the totals that it shows at the end.
#pragma once

#include "platform/base/event.h"

// Counts the ticks of a 1 ms timer. A firmware's timer may be much coarser, so a tick's real length is measured first.
class RoundTripClock {
 public:
  Result<> Start();

  uint32_t Now() const { return Ticks; }
  uint64_t MillisecondsSince(uint32_t Then) const { return uint64_t{Now() - Then} * TimerPeriod; }

  // In milliseconds; a time that was measured may be too short by this much.
  uint32_t Period() const { return TimerPeriod; }

 private:
  void CountRttTick() { Ticks = Ticks + 1; }

  Event Timer;
  volatile uint32_t Ticks = 0;
  uint32_t TimerPeriod = 0;
};

struct PING_TOTALS {
  void CountReply(uint64_t RoundTrip);
  void Print(uint32_t TimerPeriod) const;

  uint16_t Sent = 0;
  uint16_t Answered = 0;
  uint64_t RttSum = 0;
  uint64_t RttMin = UINT64_MAX;
  uint64_t RttMax = 0;
};
