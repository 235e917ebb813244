// What date, time and timezone share: reading and changing the clock, and the texts of its fields.
#pragma once

#include "platform/base/firmware.h"
#include "shell/commands/basic/set.h"

inline constexpr int MinutesPerHour = 60;
inline constexpr int MaxZoneMinutes = 24 * MinutesPerHour;
inline constexpr StringView GetTimeName = u"gRT->GetTime";

// A failure is reported here, and is EFI_DEVICE_ERROR.
Result<EFI_TIME> ReadClock();

// Writes the clock back with what Change makes of it. Whichever step fails, the argument is reported as invalid.
Result<SHELL_STATUS> ChangeClock(StringView Argument, auto Change) {
  auto Time = ReadClock();
  if (Time && Change(*Time) && !Failed(RuntimeServices->SetTime(&*Time))) return SHELL_SUCCESS;
  return Refuse(Text::InvalidArgument, Argument);
}

// Whether a digit opens the text, and only digits and so many separators follow.
bool IsSeparatedNumberText(StringView Text, char16_t Separator, size_t MinCount, size_t MaxCount);

// Takes the number before the next separator off a text. None, or one too large for its field, is an error.
template <class Field>
Result<Field> TakeNumber(StringView& Rest, char16_t Separator) {
  uint64_t Number = TRY(ParseUnsigned(TakeField(Rest, Separator)));
  if (!std::in_range<Field>(Number)) return EFI_INVALID_PARAMETER;
  return static_cast<Field>(Number);
}

// The word that stands for local time in place of a zone.
bool MeansLocalTime(StringView Word);

// "UTC+01:00", or "LOCAL". A TimeZone is what must be added to get UTC, so its sign is the opposite of the one shown.
Result<String> FormatTimeZone(int16_t TimeZone);
