// if, else and endif: run one of two blocks of a script's lines, by a condition.
#include "shell/commands/scripting/blocks.h"
#include "shell/commands/scripting/condition.h"

namespace {

constexpr BLOCK_SEARCH DownToEndif{DIRECTION::Next, u"if", u"endif"};
constexpr BLOCK_SEARCH UpToIf{DIRECTION::Previous, u"endif", u"if"};
// Each else on the way uses up an if, so this finds one that has no else yet.
constexpr BLOCK_SEARCH UpToIfWithoutElse{DIRECTION::Previous, u"else", u"if"};

// For an if that is known to have its endif.
void SkipToElseOrEndif(RUNNING_SCRIPT& Script) {
  ContinueBehindLine(Script, *FindScriptLine(Script, Script.CurrentLine, DownToEndif, {u"else", u"endif"}));
}

Result<SHELL_STATUS> CommandIf(const ParameterPackage& Arguments) {
  RUNNING_SCRIPT& Script = *GetActiveScript();
  if (!FindMatchingScriptLine(Script, DownToEndif)) return FailUnmatched(SHELL_DEVICE_ERROR, u"EndIf", u"If");
  if (!TRY(EvaluateCondition(Arguments.Operands()))) SkipToElseOrEndif(Script);
  return SHELL_SUCCESS;
}

Result<> RequireBareKeyword(const ParameterPackage& Arguments, StringView Name) {
  if (Arguments.Operands().empty()) return RequireScriptAs(Name);
  PrintHiiMessage(Text::TooManyArguments, Name);
  return EFI_INVALID_PARAMETER;
}

// A false condition jumps over this line, so it runs only at the end of the first block.
Result<SHELL_STATUS> CommandElse(const ParameterPackage& Arguments) {
  TRY(RequireBareKeyword(Arguments, u"Else"));
  RUNNING_SCRIPT& Script = *GetActiveScript();
  if (!FindMatchingScriptLine(Script, UpToIf) || !FindMatchingScriptLine(Script, UpToIfWithoutElse))
    return FailUnmatched(SHELL_DEVICE_ERROR, u"If", u"Else");
  auto Endif = FindMatchingScriptLine(Script, DownToEndif);
  if (!Endif) return FailUnmatched(SHELL_DEVICE_ERROR, u"EndIf", u"Else");
  Script.CurrentLine = *Endif;
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandEndif(const ParameterPackage& Arguments) {
  TRY(RequireBareKeyword(Arguments, u"Endif"));
  if (!FindMatchingScriptLine(*GetActiveScript(), UpToIf)) return FailUnmatched(SHELL_DEVICE_ERROR, u"If", u"EndIf");
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND IfCommand{
    .Name = u"if",
    .Handler = CommandIf,
    .Manual = Text::IfManual,
    .MinOperands = 2,
    .Parsing = PARSING::None,
    .Precondition = RequireScript,
    .SetsLastError = false,
};

extern const COMMAND ElseCommand{
    .Name = u"else",
    .Handler = CommandElse,
    .Manual = Text::ElseManual,
    .Parsing = PARSING::None,
    .SetsLastError = false,
};

extern const COMMAND EndifCommand{
    .Name = u"endif",
    .Handler = CommandEndif,
    .Manual = Text::EndifManual,
    .Parsing = PARSING::None,
    .SetsLastError = false,
};
