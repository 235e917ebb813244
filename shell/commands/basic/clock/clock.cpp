// Reads the clock, and tests and writes the texts of its fields.
#include "shell/commands/basic/clock/clock.h"

#include "shell/lib/text/collation.h"

Result<EFI_TIME> ReadClock() {
  EFI_TIME Time{};
  EFI_STATUS Status = RuntimeServices->GetTime(&Time, nullptr);
  if (Failed(Status)) return Fail(SHELL_DEVICE_ERROR, Text::CallFailed, GetTimeName, Status);
  return Time;
}

bool IsSeparatedNumberText(StringView Text, char16_t Separator, size_t MinCount, size_t MaxCount) {
  if (Text.empty() || !IsDigit(Text[0])) return false;
  size_t Count = 0;
  for (char16_t Character : Text) {
    if (Character != Separator && !IsDigit(Character)) return false;
    Count += Character == Separator;
  }
  return Count >= MinCount && Count <= MaxCount;
}

bool MeansLocalTime(StringView Word) { return IsSameTextIgnoringCase(Word, u"_local"); }

Result<String> FormatTimeZone(int16_t TimeZone) {
  if (TimeZone == EFI_UNSPECIFIED_TIMEZONE) return String::From(u"LOCAL");
  int Minutes = TimeZone < 0 ? -TimeZone : TimeZone;
  return Format("UTC%1s%02d:%02d", TimeZone > 0 ? "-" : "+", Minutes / MinutesPerHour, Minutes % MinutesPerHour);
}
