// Reads a script whole, and then prepares and runs the line that is current.
#include "shell/line/script_runner.h"

#include "shell/console/prompt_loop.h"
#include "shell/lib/command.h"
#include "shell/lib/deferred_free.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/line_reader.h"
#include "shell/lib/script.h"
#include "shell/line/arguments.h"
#include "shell/line/runner.h"

namespace {

// A longer line is refused: what is left of a command that was cut may name other files than the whole did.
constexpr size_t MaxLineLength = 7999;

Result<Vector<SCRIPT_LINE>> ReadScriptLines(StringView Path) {
  auto Opened = TRY(OpenFileByPathText(Path));
  LineReader Reader{Opened};
  Vector<SCRIPT_LINE> Lines;
  for (size_t Number = 1;; ++Number) {
    auto Read = Reader.FetchLineFromFile();
    if (Read.Status() == EFI_END_OF_FILE) return Lines;
    auto Text = TRY(Read);
    Text.Truncate(TrimEnd(Text, {u"\0", 1}).size());  // some writers end a file with a terminator
    if (Text.empty() || Text[0] == u'#') continue;
    TRY(Lines.Append({.LineNumber = Number, .Text = std::move(Text)}));
  }
}

// A parameter that was not given is an empty quoted argument; only "%0" then stays as it is.
Result<> ReplacePositionalParameters(String& Line, std::span<const String> Argv) {
  for (size_t Mark = Line.View().find(u'%'); Mark != NotFound; Mark = Line.View().find(u'%', Mark)) {
    char16_t Digit = Line[Mark + 1];
    if (!IsDigit(Digit) || (Digit == u'0' && Argv.empty())) {
      ++Mark;
      continue;
    }
    size_t Number = Digit - u'0';
    StringView Value = Number < Argv.size() ? Argv[Number].View() : u"\"\"";
    TRY(Line.Replace(Mark, 2, Value));
    if (Line.size() > MaxLineLength) return EFI_BAD_BUFFER_SIZE;
    Mark += Value.size();
  }
  return {};
}

// Line is a buffer that all the lines of a script share.
Result<> PrepareLine(const RUNNING_SCRIPT& Script, String& Line) {
  StringView Text = CutComment(Script.Lines[Script.CurrentLine].Text);
  if (Text.contains(u'\0')) return EFI_LOAD_ERROR;  // this is no text file
  if (Text.size() > MaxLineLength) return EFI_BAD_BUFFER_SIZE;
  Line.Clear();
  TRY(Line.Append(Text));
  RemoveEscapesOf(Line, u':');
  return ReplacePositionalParameters(Line, Script.Argv);
}

// The line still has its '@'.
EFI_STATUS RunSilently(StringView Line) {
  bool EchoBefore = std::exchange(EchoOn, false);
  EFI_STATUS Status = ExecuteOneCommandLine(Line.substr(1));
  if (Line != u"@echo -off" && Line != u"@echo -on") EchoOn = EchoBefore;
  return Status;
}

// Says whether the script goes on.
bool RunLine(StringView Line, EFI_STATUS* ExitCode) {
  StringView Command = TrimStart(Line);
  if (Command.empty() || Command.starts_with(u':')) return true;

  DeferredFreeScope Lent;
  bool Silent = Command.starts_with(u'@');
  if (EchoOn && !Silent) {
    PrintPrompt();
    PrintFormatted("%s\r\n", Line);
  }
  EFI_STATUS Status = Silent ? RunSilently(Command) : ExecuteOneCommandLine(Command);

  const EXIT_LATCH& Exit = GetExitLatch();
  if (Exit.ExitScriptOnly) {
    RecordLastErrorStatus(Exit.ExitCode);
    if (ExitCode) *ExitCode = EFI_STATUS{Exit.ExitCode};
    ToggleExitRequest(/*ScriptOnly=*/false, 0);
    return false;
  }
  return !IsExecutionBreakRequested() && !Failed(Status) && !Exit.ExitRequested && !IsNestingExhausted();
}

void RunLines(RUNNING_SCRIPT& Script, EFI_STATUS* ExitCode) {
  ActiveScriptScope Active{Script};
  String Line;
  while (Script.CurrentLine < Script.Lines.size()) {
    size_t Running = Script.CurrentLine;
    if (Failed(ReportLineError(PrepareLine(Script, Line).Status())) || !RunLine(Line, ExitCode)) return;
    if (Script.CurrentLine == Running) ContinueBehindLine(Script, Running);
  }
}

}  // namespace

Result<> RunScriptByName(StringView ScriptPath, StringView ArgumentLine, EFI_STATUS* ExitCode) {
  RUNNING_SCRIPT Script;
  Script.Argv = TRY(SplitCommandLine(ArgumentLine, /*StripQuotes=*/false));
  Script.Lines = TRY(ReadScriptLines(ScriptPath));
  bool EchoBefore = EchoOn;
  RunLines(Script, ExitCode);
  if (!GetActiveScript()) EchoOn = EchoBefore;
  return {};
}
