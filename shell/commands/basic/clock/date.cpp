// date: shows or sets the date.
#include "shell/commands/basic/clock/clock.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-sfo"}};

// Two digits name a year from 1998 to 2097.
uint16_t CompleteYear(uint16_t Year) {
  if (Year >= 100) return Year;
  return Year + (Year >= 98 ? 1900 : 2000);
}

Result<> ParseDate(StringView Rest, EFI_TIME& Time) {
  Time.Month = TRY(TakeNumber<uint8_t>(Rest, u'/'));
  Time.Day = TRY(TakeNumber<uint8_t>(Rest, u'/'));
  Time.Year = CompleteYear(TRY(TakeNumber<uint16_t>(Rest, u'/')));
  return {};
}

Result<SHELL_STATUS> SetDate(StringView Date) {
  if (!IsSeparatedNumberText(Date, u'/', 2, 2)) return Refuse(Text::InvalidArgument, Date);
  return ChangeClock(Date, [Date](EFI_TIME& Time) { return ParseDate(Date, Time); });
}

Result<SHELL_STATUS> CommandDate(const ParameterPackage& Arguments) {
  if (auto Date = Arguments.GetPositionalParameter(1)) return SetDate(*Date);
  EFI_TIME Now = TRY(ReadClock());
  if (Arguments.IsOptionPresent(u"-sfo")) {
    Report(Text::StandardFormatHeader);
    PrintHiiMessage(Text::DateRecord, Now.Day, Now.Month, Now.Year);
  } else {
    PrintHiiMessage(Text::DateLine, Now.Month, Now.Day, Now.Year);
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DateCommand{
    .Name = u"date",
    .Handler = CommandDate,
    .Manual = Text::DateManual,
    .Options = Options,
    .MaxOperands = 1,
};
