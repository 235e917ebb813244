// for and endfor: repeat a block of a script's lines for each item of a set or each number of a range. The loop's
// progress hangs on its for line, so endfor only has to jump back there.
#include "shell/commands/scripting/blocks.h"
#include "shell/lib/files/file_list.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/tolerate.h"

namespace {

EFI_STATUS RefuseArgument(StringView Argument) {
  PrintHiiMessage(Text::ForBadArgument, Argument, CurrentLineNumber());
  return EFI_INVALID_PARAMETER;
}

// A pattern stands for the files that it matches, and for itself where there are none.
Result<> AddItems(Vector<String>& Items, StringView Word) {
  if (Word.find_first_of(u"*?[]") != NotFound) {
    auto Files = TRY(Tolerate(FindFilesMatchingPattern(Word)));
    for (LISTED_FILE& Entry : Files) TRY(Items.Append(std::move(Entry.FullName)));
    if (!Files.empty()) return {};
  }
  bool Quoted = Word.size() > 1 && Word.starts_with(u'"') && Word.ends_with(u'"');
  return Items.Append(TRY(String::From(Quoted ? Word.substr(1, Word.size() - 2) : Word)));
}

Result<> ReadSet(FOR_LOOP_STATE& Loop, WordList Words) {
  for (StringView Word : Words) TRY(AddItems(Loop.Items, Word));
  return {};
}

bool IsSmallIntegerText(StringView Digits) {
  constexpr size_t MaxLength = 6;
  return !Digits.empty() && IsDigit(Digits[0]) && Digits.size() <= MaxLength;
}

// Takes the next word off a range, and leaves the blank behind it. A word that only begins like a number is -1.
Result<int64_t> ParseLoopNumber(StringView& Rest) {
  Rest = TrimStart(Rest, u" ");
  StringView Word = Rest.substr(0, Rest.find(u' '));
  Rest.remove_prefix(Word.size());
  bool Negative = Word.starts_with(u'-');
  StringView Digits = Word.substr(Negative);
  if (!IsSmallIntegerText(Digits)) return EFI_INVALID_PARAMETER;
  auto Value = static_cast<int64_t>(ConvertTextToNumber(Digits).value_or(-1));
  return Negative ? -Value : Value;
}

// "(start end [step])"
Result<> ParseRange(FOR_LOOP_STATE& Loop, StringView Range) {
  if (!Range.starts_with(u'(') || !Range.contains(u')')) return EFI_INVALID_PARAMETER;
  StringView Behind = Range.substr(1);
  StringView Numbers = TakeField(Behind, u')');
  if (!TrimStart(Behind, u" ").empty()) return EFI_INVALID_PARAMETER;

  Loop.Current = TRY(ParseLoopNumber(Numbers));
  Loop.End = TRY(ParseLoopNumber(Numbers));
  Loop.Step = Loop.Current < Loop.End ? 1 : -1;
  if (TrimStart(Numbers, u" ").empty()) return {};
  Loop.Step = TRY(ParseLoopNumber(Numbers));
  return Numbers.empty() ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

Result<> ReadRange(FOR_LOOP_STATE& Loop, WordList Words) {
  auto Range = TRY(String::From(Words.front()));
  for (StringView Word : Words.subspan(1)) {
    if (Range.View().contains(u')')) return EFI_INVALID_PARAMETER;
    TRY(AppendFormat(Range, " %s", Word));
  }
  if (!ParseRange(Loop, Range)) return RefuseArgument(Range);
  return {};
}

// Takes the place of a loop that a goto left unfinished on this line.
Result<> StartLoop(RUNNING_SCRIPT& Script, SCRIPT_LINE& Line, WordList Words) {
  if (!FindMatchingScriptLine(Script, DownThroughLoops)) return FailUnmatched(SHELL_DEVICE_ERROR, u"EndFor", u"For");
  StringView Name = Words[0], Form = Words[1];
  if (!IsScriptVariableName(Name)) {
    PrintHiiMessage(Text::ForBadVariable, Name);
    return EFI_INVALID_PARAMETER;
  }
  bool IsSet = IsSameTextIgnoringCase(Form, u"in");
  if (!IsSet && !IsSameTextIgnoringCase(Form, u"run")) return RefuseArgument(Form);

  auto Loop = TRY(Make<FOR_LOOP_STATE>());
  TRY(IsSet ? ReadSet(*Loop, Words.subspan(2)) : ReadRange(*Loop, Words.subspan(2)));
  Loop->VariableName = TRY(String::From(Name));
  Loop->DropVariableAtEnd =
      !IsScriptVariableDefined(Name, Script.Variables) || (Line.LoopState && Line.LoopState->DropVariableAtEnd);
  Line.LoopState = std::move(Loop);
  return {};
}

// Says whether there is one more pass.
Result<bool> AssignNextValue(FOR_LOOP_STATE& Loop, Vector<SCRIPT_VARIABLE>& Variables) {
  if (Loop.Step == 0) {
    if (Loop.NextItem == Loop.Items.size()) return false;
    TRY(SetScriptVariable(Loop.VariableName, Loop.Items[Loop.NextItem++], Variables));
    return true;
  }
  int64_t Value = std::exchange(Loop.Current, Loop.Current + Loop.Step);
  std::array<char16_t, sizeof "-2147483648"> Digits;
  TRY(SetScriptVariable(Loop.VariableName, FormatInto(Digits, "%d", Value), Variables));
  return Loop.Step > 0 ? Value <= Loop.End : Value >= Loop.End;
}

void EndLoop(RUNNING_SCRIPT& Script, SCRIPT_LINE& Line) {
  if (Line.LoopState->DropVariableAtEnd) RemoveScriptVariable(Line.LoopState->VariableName, Script.Variables);
  Line.LoopState.Reset();
  ContinueBehindLine(Script, *FindMatchingScriptLine(Script, DownThroughLoops));
}

Result<SHELL_STATUS> CommandFor(const ParameterPackage& Arguments) {
  RUNNING_SCRIPT& Script = *GetActiveScript();
  SCRIPT_LINE& Line = Script.Lines[Script.CurrentLine];
  if (std::exchange(Line.Restart, false) || !Line.LoopState) TRY(StartLoop(Script, Line, Arguments.Operands()));
  if (!TRY(AssignNextValue(*Line.LoopState, Script.Variables))) EndLoop(Script, Line);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandEndfor(const ParameterPackage&) {
  RUNNING_SCRIPT& Script = *GetActiveScript();
  auto For = FindMatchingScriptLine(Script, UpThroughLoops);
  if (!For) return FailUnmatched(SHELL_NOT_FOUND, u"For", u"EndFor");
  Script.CurrentLine = *For;
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ForCommand{
    .Name = u"for",
    .Handler = CommandFor,
    .Manual = Text::ForManual,
    .MinOperands = 3,
    .Parsing = PARSING::None,
    .Precondition = RequireScript,
    .SetsLastError = false,
};

extern const COMMAND EndforCommand{
    .Name = u"endfor",
    .Handler = CommandEndfor,
    .Manual = Text::EndforManual,
    .MaxOperands = 0,
    .Parsing = PARSING::None,
    .Precondition = RequireScript,
    .SetsLastError = false,
};
