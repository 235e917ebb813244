// The clocks: uptime, the calendar, the watchdog and the monotonic count. Setting the time moves only the machine's.
#include <time.h>

#include <algorithm>

#include "firmware/host/core/core.h"

namespace Host {
namespace {

namespace Chrono = std::chrono;
using namespace std::chrono_literals;
using LocalTime = Chrono::local_time<Duration>;

// A fixed date, so that a run on the virtual clock does not depend on the day it takes place.
constexpr LocalTime VirtualPowerOn = Chrono::local_days{2026y / Chrono::January / 1} + 12h;

struct CLOCK {
  bool Virtual = Settings().VirtualClock;
  Duration VirtualUptime{};
  Chrono::steady_clock::time_point RealPowerOn = Chrono::steady_clock::now();

  // The calendar is kept as the time at power-on, to which GetTime adds the uptime. Nothing has to
  // tick, and SetTime has a single value to move.
  std::optional<LocalTime> PowerOnTime;  // found when first asked for, as reading the host's time zone takes a while
  int16_t TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  uint8_t Daylight = 0;

  EFI_EVENT Watchdog = nullptr;
  size_t WatchdogSeconds = 0;

  // Seconds in the upper half make it grow from one run to the next without being stored.
  uint64_t MonotonicCount = static_cast<uint64_t>(Virtual ? 0 : time(nullptr)) << 32;
};
constinit CLOCK* Clock;

LocalTime HostLocalTime() {
  auto Now = Chrono::system_clock::now();
  time_t Seconds = Chrono::system_clock::to_time_t(Now);
  tm Fields{};
  localtime_r(&Seconds, &Fields);
  // The offset is in seconds east of UTC: at two hours east it is 7200, and 10:00 UTC becomes
  // 12:00.
  return LocalTime{Chrono::floor<Duration>(Now.time_since_epoch()) + Chrono::seconds{Fields.tm_gmtoff}};
}

EFI_STATUS GetTime(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities) {
  RequireTpl(TPL_CALLBACK, "GetTime");
  if (!Time) return EFI_INVALID_PARAMETER;
  // The uptime is taken off the host's time alone, since the next line adds it back. The virtual
  // start is already a time at power-on.
  if (!Clock->PowerOnTime) Clock->PowerOnTime = Clock->Virtual ? VirtualPowerOn : HostLocalTime() - Uptime();
  LocalTime Now = *Clock->PowerOnTime + Uptime();
  auto Midnight = Chrono::floor<Chrono::days>(Now);
  Chrono::year_month_day Date{Midnight};
  Chrono::hh_mm_ss OfDay{Now - Midnight};
  *Time = {.Year = static_cast<uint16_t>(int{Date.year()}),
           .Month = static_cast<uint8_t>(unsigned{Date.month()}),
           .Day = static_cast<uint8_t>(unsigned{Date.day()}),
           .Hour = static_cast<uint8_t>(OfDay.hours().count()),
           .Minute = static_cast<uint8_t>(OfDay.minutes().count()),
           .Second = static_cast<uint8_t>(OfDay.seconds().count()),
           .Nanosecond = static_cast<uint32_t>(OfDay.subseconds() / 1ns),
           .TimeZone = Clock->TimeZone,
           .Daylight = Clock->Daylight};
  if (Capabilities) *Capabilities = {.Resolution = 1s / Duration{1}, .Accuracy = 50'000'000};  // 50 parts in a million
  return EFI_SUCCESS;
}

// The ranges of UEFI 2.10, 8.3.1, but for the day of the month.
bool IsInRange(const EFI_TIME& Time) {
  constexpr int MinutesPerDay = 24 * 60;
  // The unspecified time zone is 2047, beyond the 1440 minutes allowed either way, so it needs a
  // test of its own.
  return Time.Year >= 1900 && Time.Year <= 9999 && Time.Hour < 24 && Time.Minute < 60 && Time.Second < 60 &&
         Time.Nanosecond < 1s / 1ns &&
         (Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE || std::abs(Time.TimeZone) <= MinutesPerDay) &&
         (Time.Daylight & ~(EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT)) == 0;
}

EFI_STATUS SetTime(const EFI_TIME* Time) {
  RequireTpl(TPL_CALLBACK, "SetTime");
  if (!Time || !IsInRange(*Time)) return EFI_INVALID_PARAMETER;
  auto Date = Chrono::year{Time->Year} / Time->Month / Time->Day;
  // Catches what the ranges let through, such as 30 February, or 29 February outside a leap year.
  if (!Date.ok()) return EFI_INVALID_PARAMETER;
  auto OfDay =
      Time->Hour * 1h + Time->Minute * 1min + Time->Second * 1s + Chrono::floor<Duration>(Time->Nanosecond * 1ns);
  // Setting 12:00 at an uptime of 10 minutes stores 11:50. Five minutes later GetTime adds 15
  // minutes to that and gives 12:05.
  Clock->PowerOnTime = Chrono::local_days{Date} + OfDay - Uptime();
  Clock->TimeZone = Time->TimeZone;
  Clock->Daylight = Time->Daylight;
  return EFI_SUCCESS;
}

EFI_STATUS SetWatchdogTimer(size_t Seconds, uint64_t, size_t, const char16_t*) {
  Clock->WatchdogSeconds = Seconds;
  // The cap, about 136 years, comes before the conversion to the finer unit, which a huge count of
  // seconds could overflow. WatchdogSeconds keeps the number as it was asked for.
  Duration Timeout = Chrono::seconds{std::min<size_t>(Seconds, UINT32_MAX)};
  return BootServices->SetTimer(Clock->Watchdog, Seconds ? TimerRelative : TimerCancel, Timeout.count());
}

void OnWatchdog(EFI_EVENT, void*) { ResetMachine(EfiResetCold, EFI_TIMEOUT, "the watchdog timer ran out"); }

// The count goes up after it is handed out, and a lower half that overflows carries into the upper
// one.
EFI_STATUS GetNextMonotonicCount(uint64_t* Count) {
  if (!Count) return EFI_INVALID_PARAMETER;
  *Count = Clock->MonotonicCount++;
  return EFI_SUCCESS;
}

// Moves to the next upper half and clears the lower one: from 0x5'00000007 the caller gets 6, and
// the count becomes 0x6'00000000.
EFI_STATUS GetNextHighMonotonicCount(uint32_t* HighCount) {
  if (!HighCount) return EFI_INVALID_PARAMETER;
  *HighCount = static_cast<uint32_t>(Clock->MonotonicCount >> 32) + 1;
  Clock->MonotonicCount = uint64_t{*HighCount} << 32;
  return EFI_SUCCESS;
}

}  // namespace

void StartClock(EFI_BOOT_SERVICES& Boot, EFI_RUNTIME_SERVICES& Runtime) {
  CreateUntilPowerOff(Clock);
  // StartEvents must have run before, as it fills the CreateEvent slot used here. The priority is
  // the highest that CreateEvent accepts, so the watchdog also interrupts other notifications.
  Boot.CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL - 1, OnWatchdog, nullptr, &Clock->Watchdog);
  Boot.SetWatchdogTimer = SetWatchdogTimer;
  Boot.GetNextMonotonicCount = GetNextMonotonicCount;
  Runtime.GetNextHighMonotonicCount = GetNextHighMonotonicCount;
  Runtime.GetTime = GetTime;
  Runtime.SetTime = SetTime;
}

// Virtual time stands still between calls of AdvanceVirtualClock. Real time comes from the steady
// clock, which a change of the host's date does not move.
Duration Uptime() {
  if (Clock->Virtual) return Clock->VirtualUptime;
  return Chrono::duration_cast<Duration>(Chrono::steady_clock::now() - Clock->RealPowerOn);
}

void AdvanceVirtualClock(Duration Time) { Clock->VirtualUptime += Time; }
size_t WatchdogTimeout() { return Clock->WatchdogSeconds; }

}  // namespace Host
