// shift: moves a script's positional parameters down by one.
#include "shell/commands/scripting/blocks.h"

namespace {

Result<SHELL_STATUS> CommandShift(const ParameterPackage&) {
  Vector<String>& Parameters = GetActiveScript()->Argv;
  if (Parameters.size() <= 1) return Fail(SHELL_UNSUPPORTED, Text::TooFewArguments);
  Parameters.Erase(0);
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ShiftCommand{
    .Name = u"shift",
    .Handler = CommandShift,
    .Manual = Text::ShiftManual,
    .Parsing = PARSING::None,
    .Precondition = RequireScript,
    .SetsLastError = false,
};
