// echo: prints its words, or switches the showing of script lines.
#include "shell/commands/interactive/set.h"
#include "shell/lib/script.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-on"}, {u"-off"}};

Result<String> JoinWithBlanks(std::span<const StringView> Words) {
  auto Line = TRY(String::From(Words.front()));
  for (StringView Word : Words.subspan(1)) TRY(AppendFormat(Line, " %s", Word));
  return Line;
}

Result<SHELL_STATUS> CommandEcho(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-on")) {
    EchoOn = true;
  } else if (Arguments.IsOptionPresent(u"-off")) {
    EchoOn = false;
  } else if (Arguments.Operands().empty()) {
    PrintHiiMessage(EchoOn ? Text::EchoIsOn : Text::EchoIsOff);
  } else {
    PrintFormatted("%s\r\n", TRY(JoinWithBlanks(Arguments.Operands())));
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND EchoCommand{
    .Name = u"echo",
    .Handler = CommandEcho,
    .Manual = Text::EchoManual,
    .Options = Options,
    .Parsing = PARSING::OptionsAndNegativeNumbers,
    .SetsLastError = false,
};
