// timezone: shows, lists or sets the time zone.
#include "shell/commands/basic/clock/clock.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-l"}, {u"-f"}, {u"-s", OPTION_TIME_OFFSET}};

struct TIME_ZONE_ENTRY {
  int16_t TimeZone;
  MESSAGE Description;
};

constexpr TIME_ZONE_ENTRY Zones[] = {
    {720, Text::ZoneWest1200},  {660, Text::ZoneWest1100},  {600, Text::ZoneWest1000},
    {540, Text::ZoneWest0900},  {480, Text::ZoneWest0800},  {420, Text::ZoneWest0700},
    {360, Text::ZoneWest0600},  {300, Text::ZoneWest0500},  {270, Text::ZoneWest0430},
    {240, Text::ZoneWest0400},  {210, Text::ZoneWest0330},  {180, Text::ZoneWest0300},
    {120, Text::ZoneWest0200},  {60, Text::ZoneWest0100},   {0, Text::ZoneUtc},
    {-60, Text::ZoneEast0100},  {-120, Text::ZoneEast0200}, {-180, Text::ZoneEast0300},
    {-210, Text::ZoneEast0330}, {-240, Text::ZoneEast0400}, {-270, Text::ZoneEast0430},
    {-300, Text::ZoneEast0500}, {-330, Text::ZoneEast0530}, {-345, Text::ZoneEast0545},
    {-360, Text::ZoneEast0600}, {-390, Text::ZoneEast0630}, {-420, Text::ZoneEast0700},
    {-480, Text::ZoneEast0800}, {-540, Text::ZoneEast0900}, {-570, Text::ZoneEast0930},
    {-600, Text::ZoneEast1000}, {-660, Text::ZoneEast1100}, {-720, Text::ZoneEast1200},
    {-780, Text::ZoneEast1300}, {-840, Text::ZoneEast1400}, {EFI_UNSPECIFIED_TIMEZONE, Text::ZoneLocal},
};

const TIME_ZONE_ENTRY* FindZone(int TimeZone) {
  for (const TIME_ZONE_ENTRY& Zone : Zones)
    if (Zone.TimeZone == TimeZone) return &Zone;
  return nullptr;
}

// "[-]hh:mm", which must be the offset of a known zone.
Result<int16_t> ParseZone(StringView Value) {
  if (MeansLocalTime(Value)) return EFI_UNSPECIFIED_TIMEZONE;
  bool Behind = Value.starts_with(u'-');
  StringView Rest = Value.substr(Behind);
  if (!IsSeparatedNumberText(Rest, u':', 1, 1)) return EFI_INVALID_PARAMETER;
  int Minutes = TRY(TakeNumber<uint8_t>(Rest, u':')) * MinutesPerHour;
  if (!Rest.empty()) Minutes += TRY(TakeNumber<uint8_t>(Rest, u':'));
  auto* Zone = FindZone(Behind ? Minutes : -Minutes);
  if (!Zone || Minutes > MaxZoneMinutes) return EFI_INVALID_PARAMETER;
  return Zone->TimeZone;
}

Result<SHELL_STATUS> SetZone(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-l") || Arguments.IsOptionPresent(u"-f"))
    return Refuse(Text::InvalidArgument, u"-l or -f");
  auto Value = Arguments.GetOptionValue(u"-s");
  if (!Value) return Refuse(Text::MissingFlagValue, u"-s");
  return ChangeClock(*Value, [&](EFI_TIME& Time) -> Result<> {
    Time.TimeZone = TRY(ParseZone(*Value));
    return {};
  });
}

Result<SHELL_STATUS> ListZones() {
  for (const TIME_ZONE_ENTRY& Zone : Zones) PrintHiiMessage(Zone.Description);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> ShowZone(bool Full) {
  int16_t TimeZone = TRY(ReadClock()).TimeZone;
  if (auto* Zone = FindZone(TimeZone); Zone && Full) {
    PrintHiiMessage(Zone->Description);
  } else {
    PrintFormatted("%s\r\n", TRY(FormatTimeZone(TimeZone)));
    if (Full) PrintHiiMessage(Text::ZoneUnknown);
  }
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandTimezone(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-s")) return SetZone(Arguments);
  return Arguments.IsOptionPresent(u"-l") ? ListZones() : ShowZone(Arguments.IsOptionPresent(u"-f"));
}

}  // namespace

extern const COMMAND TimezoneCommand{
    .Name = u"timezone",
    .Handler = CommandTimezone,
    .Manual = Text::TimezoneManual,
    .Options = Options,
    .MaxOperands = 0,
    .Parsing = PARSING::OptionsAndNegativeNumbers,
};
