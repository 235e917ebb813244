// Carries a difference of zones through the Gregorian calendar.
#include "shell/commands/basic/clock/time_shift.h"

#include "shell/commands/basic/clock/clock.h"

namespace {

constexpr int MinutesPerDay = 24 * MinutesPerHour;
constexpr uint8_t January = 1, February = 2, December = 12;

uint8_t DaysInMonth(const EFI_TIME& Time) {
  constexpr uint8_t Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool LeapYear = Time.Year % 4 == 0 && (Time.Year % 100 != 0 || Time.Year % 400 == 0);
  return Lengths[Time.Month - January] + (Time.Month == February && LeapYear);
}

void GoToNextDay(EFI_TIME& Time) {
  if (Time.Day++ < DaysInMonth(Time)) return;
  Time.Day = 1;
  if (Time.Month++ < December) return;
  Time.Month = January;
  ++Time.Year;
}

void GoToPreviousDay(EFI_TIME& Time) {
  if (Time.Day-- > 1) return;
  if (Time.Month-- == January) {
    Time.Month = December;
    --Time.Year;
  }
  Time.Day = DaysInMonth(Time);
}

}  // namespace

void ShiftTimeToZone(EFI_TIME& Time, int16_t Zone) {
  if (Zone == EFI_UNSPECIFIED_TIMEZONE || Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE || Time.TimeZone == Zone) return;
  if (Time.Month < January || Time.Month > December) return;
  int Minutes = Time.Hour * MinutesPerHour + Time.Minute + Time.TimeZone - Zone;
  for (; Minutes >= MinutesPerDay; Minutes -= MinutesPerDay) GoToNextDay(Time);
  for (; Minutes < 0; Minutes += MinutesPerDay) GoToPreviousDay(Time);
  Time.Hour = Minutes / MinutesPerHour;
  Time.Minute = Minutes % MinutesPerHour;
}
