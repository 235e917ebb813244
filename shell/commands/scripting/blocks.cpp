// Walks a script's lines by their first words.
#include "shell/commands/scripting/blocks.h"

#include "shell/lib/text/collation.h"

namespace {

StringView FirstWordOf(const SCRIPT_LINE& Line) {
  StringView Text = TrimStart(Line.Text);
  return TakeField(Text, u' ');
}

}  // namespace

std::optional<size_t> FindScriptLine(const RUNNING_SCRIPT& Script, size_t Start, const BLOCK_SEARCH& Search,
                                     std::initializer_list<StringView> Targets) {
  const ptrdiff_t Step = std::to_underlying(Search.Direction);
  size_t Depth = 0;
  // A step back from the first line wraps round, and so ends the walk too.
  for (size_t Index = Start + Step; Index < Script.Lines.size(); Index += Step) {
    StringView Word = FirstWordOf(Script.Lines[Index]);
    if (IsSameTextIgnoringCase(Word, Search.Open)) {
      ++Depth;
    } else if (Depth > 0) {
      Depth -= IsSameTextIgnoringCase(Word, Search.Close);
    } else {
      for (StringView Target : Targets)
        if (IsSameTextIgnoringCase(Word, Target)) return Index;
    }
  }
  return std::nullopt;
}

Result<> RequireScriptAs(StringView Name) {
  // The left side of a pipe may have moved the script past its end.
  auto* Script = GetActiveScript();
  if (Script && Script->CurrentLine < Script->Lines.size()) return {};
  PrintHiiMessage(Text::OutsideScript, Name);
  return EFI_UNSUPPORTED;
}

size_t CurrentLineNumber() {
  const RUNNING_SCRIPT& Script = *GetActiveScript();
  return Script.Lines[Script.CurrentLine].LineNumber;
}

EFI_STATUS FailUnmatched(SHELL_STATUS Status, StringView Missing, StringView Statement) {
  PrintHiiMessage(Text::NoMatchingLine, Missing, Statement, CurrentLineNumber());
  return ToEfiStatus(Status);
}
