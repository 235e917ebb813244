// exit: leaves the Shell, or only the running script.
#include "shell/commands/scripting/set.h"
#include "shell/lib/script.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"/b"}};

Result<SHELL_STATUS> CommandExit(const ParameterPackage& Arguments) {
  StringView CodeText = Arguments.GetPositionalParameter(1).value_or(u"0");
  auto Code = ConvertPlainNumber(CodeText);
  if (!Code) return Refuse(Text::InvalidArgument, CodeText);
  bool ScriptOnly = ShellProtocol->BatchIsActive() && Arguments.IsOptionPresent(u"/b");
  ToggleExitRequest(ScriptOnly, *Code);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ExitCommand{
    .Name = u"exit",
    .Handler = CommandExit,
    .Manual = Text::ExitManual,
    .Options = Options,
};
