// Finds the stages of a pipe, checks them, and runs them from left to right.
#include "shell/line/pipes.h"

#include "shell/core_messages.h"
#include "shell/lib/text/print.h"
#include "shell/line/arguments.h"
#include "shell/line/expansion.h"
#include "shell/streams/memory_file.h"

namespace {

// Behind a double quote that is never closed, text counts as unquoted.
size_t FindUnquotedPipe(StringView Line) {
  if (!Line.contains(u'|')) return NotFound;
  for (size_t Position = 0;;) {
    size_t Pipe = FindUnescapedText(Line, u"|", Position);
    size_t Opening = FindUnescapedText(Line.substr(0, Pipe), u"\"", Position);
    size_t Closing = Opening == NotFound ? NotFound : FindUnescapedText(Line, u"\"", Opening + 1);
    if (Pipe == NotFound || Closing == NotFound) return Pipe;
    Position = Closing + 1;
  }
}

struct PIPE_SIDES {
  StringView Left;
  std::optional<StringView> Right;  // none where the line has no pipe
  bool Unicode = true;
};

PIPE_SIDES SplitAtPipe(StringView Line) {
  size_t Pipe = FindUnquotedPipe(Line);
  if (Pipe == NotFound) return {.Left = Line};
  StringView Right = Line.substr(Pipe + 1);
  bool Ascii = Right == u"a" || Right.starts_with(u"a ");
  return {.Left = Line.substr(0, Pipe), .Right = Right.substr(Ascii), .Unicode = !Ascii};
}

// EFI_NOT_FOUND, which is reported here, for a stage that names nothing.
Result<> CheckStages(StringView Line, EFI_STATUS* ExitCode) {
  for (PIPE_SIDES Sides = SplitAtPipe(Line);; Sides = SplitAtPipe(*Sides.Right)) {
    if (Trim(Sides.Left).empty()) return EFI_INVALID_PARAMETER;
    auto Word = TRY(ClassifyCommandWord(TRY(ExpandCommandLine(Sides.Left))));
    if (Word.Kind == COMMAND_KIND::NotFound) {
      ReportUnknownCommand(Word.Name, ExitCode);
      return EFI_NOT_FOUND;
    }
    if (!Sides.Right) return {};
  }
}

EFI_STATUS RunSides(const PIPE_SIDES& Sides, MemoryFile* StdIn, EFI_STATUS* ExitCode) {
  MemoryFile Pipe{Sides.Unicode};
  TRY(ExecuteOneCommandLine(Sides.Left, ExitCode, {.InFile = StdIn, .OutFile = &Pipe}));
  Pipe.Rewind();
  return ExecuteOneCommandLine(*Sides.Right, ExitCode, {.InFile = &Pipe});
}

}  // namespace

bool HasUnquotedPipe(StringView Line) { return FindUnquotedPipe(Line) != NotFound; }

EFI_STATUS RunPipeLine(StringView Line, MemoryFile* StdIn, EFI_STATUS* ExitCode) {
  EFI_STATUS Status = CheckStages(Line, ExitCode).Status();
  if (Status == EFI_NOT_FOUND) return Status;
  if (!Failed(Status)) Status = RunSides(SplitAtPipe(Line), StdIn, ExitCode);
  if (Failed(Status) && !IsNestingExhausted()) PrintHiiMessage(CoreText::InvalidPipe);
  return Status;
}
