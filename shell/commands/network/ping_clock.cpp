// Calibrating ping's clock, and summing up its times.
#include "shell/commands/network/ping_clock.h"

#include "shell/commands/network/set.h"

Result<> RoundTripClock::Start() {
  constexpr uint32_t CalibrationTicks = 10;
  constexpr size_t MicrosecondsPerMillisecond = 1000;
  Timer = TRY(Event::Create<&RoundTripClock::CountRttTick>(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, this));

  RaisedTpl Undisturbed{TPL_CALLBACK};
  TRY(Timer.SetTimer(TimerPeriodic, TicksPerMillisecond));
  uint32_t Stalls = 0;
  for (; Now() < CalibrationTicks; ++Stalls) BootServices->Stall(MicrosecondsPerMillisecond);

  // A stall lasts at least as long as it is told to, so an exact timer can tick more often than there were stalls.
  TimerPeriod = Stalls / Now();
  if (TimerPeriod == 0) TimerPeriod = 1;
  Ticks = 0;
  return {};
}

void PING_TOTALS::CountReply(uint64_t RoundTrip) {
  ++Answered;
  RttSum += RoundTrip;
  if (RoundTrip < RttMin) RttMin = RoundTrip;
  if (RoundTrip > RttMax) RttMax = RoundTrip;
}

void PING_TOTALS::Print(uint32_t TimerPeriod) const {
  if (Sent != 0) PrintHiiMessage(Text::PingTotals, Sent, Answered, 100 - 100 * Answered / Sent, RttSum);
  if (Answered == 0) return;
  uint64_t Average = RttSum / Answered;
  PrintHiiMessage(Text::PingTimes, RttMin, RttMin + TimerPeriod, RttMax, RttMax + TimerPeriod, Average,
                  Average + TimerPeriod);
}
