// time: shows or sets the time of day, the time zone and the daylight-saving flags.
#include "shell/commands/basic/clock/clock.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-d", OPTION_VALUE}, {u"-tz", OPTION_VALUE}};

// By the value of Daylight.
constexpr MESSAGE DaylightTexts[] = {Text::TimeNotAffected, Text::TimeAffected, Text::TimeAdjusted,
                                     Text::TimeAffectedAndAdjusted};

Result<SHELL_STATUS> ShowTime(const EFI_TIME& Now, bool WithDaylight) {
  PrintHiiMessage(Text::TimeLine, Now.Hour, Now.Minute, Now.Second, TRY(FormatTimeZone(Now.TimeZone)));
  if (!WithDaylight) {
    PrintFormatted("\r\n");
  } else if (Now.Daylight < std::size(DaylightTexts)) {
    PrintHiiMessage(DaylightTexts[Now.Daylight]);
  } else {
    Report(Text::TimeBadField, GetTimeName, u"TheTime.Daylight", Now.Daylight);
  }
  return SHELL_SUCCESS;
}

// Minutes ahead of UTC, as a TimeZone.
Result<int16_t> ParseZone(StringView Value) {
  if (MeansLocalTime(Value)) return EFI_UNSPECIFIED_TIMEZONE;
  bool Behind = Value.starts_with(u'-');
  if (Behind || Value.starts_with(u'+')) Value.remove_prefix(1);
  size_t Minutes = GetNumberFromText(Value);
  if (Minutes > MaxZoneMinutes) return Refuse(Text::BadFlagValue, Value, u"-tz");
  return static_cast<int16_t>(Behind ? Minutes : -Minutes);
}

// A negative number, 255 and a text that is no number all ask for no change.
Result<uint8_t> ParseDaylight(StringView Value, uint8_t Unchanged) {
  auto Flags = ConvertTextToNumber(Value, {.StopAtBlank = true});
  if (Value.starts_with(u'-') || OrEmpty(Flags) == UINT8_MAX || Flags.Status() == EFI_INVALID_PARAMETER)
    return Unchanged;
  // A time that daylight saving does not affect cannot have been adjusted for it.
  if (!Flags || *Flags >= std::size(DaylightTexts) || *Flags == EFI_TIME_IN_DAYLIGHT)
    return Refuse(Text::BadFlagValue, Value, u"-d");
  return static_cast<uint8_t>(*Flags);
}

Result<> ParseTimeOfDay(StringView Rest, EFI_TIME& Time) {
  Time.Hour = TRY(TakeNumber<uint8_t>(Rest, u':'));
  Time.Minute = TRY(TakeNumber<uint8_t>(Rest, u':'));
  Time.Second = Rest.empty() ? 0 : TRY(TakeNumber<uint8_t>(Rest, u':'));
  return {};
}

Result<SHELL_STATUS> SetTime(const ParameterPackage& Arguments, const EFI_TIME& Now) {
  auto ZoneText = Arguments.GetOptionValue(u"-tz");
  auto DaylightText = Arguments.GetOptionValue(u"-d");
  auto TimeText = Arguments.GetPositionalParameter(1);

  // Both options are looked at, so that the user learns of both mistakes.
  Result<int16_t> Zone = ZoneText ? ParseZone(*ZoneText) : Now.TimeZone;
  uint8_t Daylight = DaylightText ? TRY(ParseDaylight(*DaylightText, Now.Daylight)) : Now.Daylight;
  TRY(Zone.Status());
  if (TimeText && !IsSeparatedNumberText(*TimeText, u':', 1, 2)) return Refuse(Text::InvalidArgument, *TimeText);

  StringView Blamed = TimeText.value_or(ZoneText.value_or(DaylightText.value_or(u"-tz")));
  return ChangeClock(Blamed, [&](EFI_TIME& Time) {
    Time.TimeZone = *Zone;
    Time.Daylight = Daylight;
    return TimeText ? ParseTimeOfDay(*TimeText, Time) : EFI_SUCCESS;
  });
}

Result<SHELL_STATUS> CommandTime(const ParameterPackage& Arguments) {
  EFI_TIME Now = TRY(ReadClock());
  if (Arguments.Operands().size() > 1) return Refuse(Text::TooManyArguments);
  bool WithDaylight = Arguments.IsOptionPresent(u"-d");
  bool Sets = WithDaylight ? Arguments.GetOptionValue(u"-d").has_value()
                           : Arguments.IsOptionPresent(u"-tz") || !Arguments.Operands().empty();
  return Sets ? SetTime(Arguments, Now) : ShowTime(Now, WithDaylight);
}

}  // namespace

extern const COMMAND TimeCommand{
    .Name = u"time",
    .Handler = CommandTime,
    .Manual = Text::TimeManual,
    .Options = Options,
    .Parsing = PARSING::OptionsAndNegativeNumbers,
};
