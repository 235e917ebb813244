// goto: lets a script go on at a label.
#include "shell/commands/scripting/blocks.h"

namespace {

// The first label below the current line, or else the topmost above it. No way leads into a loop from outside.
std::optional<size_t> FindLabel(const RUNNING_SCRIPT& Script, StringView Label) {
  if (auto Below = FindScriptLine(Script, Script.CurrentLine, DownThroughLoops, {Label})) return Below;
  std::optional<size_t> Topmost;
  while (auto Above = FindScriptLine(Script, Topmost.value_or(Script.CurrentLine), UpThroughLoops, {Label}))
    Topmost = Above;
  return Topmost;
}

Result<SHELL_STATUS> CommandGoto(const ParameterPackage& Arguments) {
  RUNNING_SCRIPT& Script = *GetActiveScript();
  auto Label = TRY(Concatenate({u":", Arguments.Operands()[0]}));
  auto Line = FindLabel(Script, Label);
  if (!Line) return FailUnmatched(SHELL_NOT_FOUND, Label, u"Goto");
  Script.CurrentLine = *Line;
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND GotoCommand{
    .Name = u"goto",
    .Handler = CommandGoto,
    .Manual = Text::GotoManual,
    .MinOperands = 1,
    .MaxOperands = 1,
    .Precondition = [] { return RequireScriptAs(u"Goto"); },
    .SetsLastError = false,
};
