// pause: holds a script until a key lets it go on or ends it.
#include "shell/commands/interactive/set.h"
#include "shell/lib/script.h"
#include "shell/lib/text/prompt.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-q"}};

Result<> RequireScript() {
  if (!ShellProtocol->BatchIsActive()) return Fail(SHELL_UNSUPPORTED, Text::PauseOutsideScript);
  return {};
}

Result<SHELL_STATUS> CommandPause(const ParameterPackage& Arguments) {
  auto Answer = Arguments.IsOptionPresent(u"-q")
                    ? PromptUser(PROMPT_KIND::QuitContinue)
                    : PromptUserWithHiiString(PROMPT_KIND::QuitContinue, Text::PauseQuestion);
  if (Answer && *Answer != PROMPT_ANSWER::Quit) return SHELL_SUCCESS;
  ToggleExitRequest(/*ScriptOnly=*/true, /*Code=*/0);
  return SHELL_ABORTED;
}

}  // namespace

extern const COMMAND PauseCommand{
    .Name = u"pause",
    .Handler = CommandPause,
    .Manual = Text::PauseManual,
    .Options = Options,
    .MaxOperands = 0,
    .Precondition = RequireScript,
};
