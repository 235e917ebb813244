// Prints the prompt, reads a line from the keyboard or from redirected input, and runs it.
#include "shell/console/prompt_loop.h"

#include "platform/base/event.h"
#include "shell/console/logger.h"
#include "shell/core_messages.h"
#include "shell/lib/binding.h"
#include "shell/lib/deferred_free.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/files.h"
#include "shell/lib/script.h"
#include "shell/lib/text/print.h"
#include "shell/line/runner.h"
#include "shell/state.h"

namespace {

// A nested Shell gets its parent's streams. The console is the one input that neither has a position, as files and
// pipes do, nor takes a write, as variables and NUL do.
bool IsConsoleInput(EFI_FILE_PROTOCOL* Input) {
  uint64_t Position = 0;
  size_t Nothing = 0;
  return Input->GetPosition(Input, &Position) == EFI_UNSUPPORTED &&
         Input->Write(Input, &Nothing, u"") == EFI_UNSUPPORTED;
}

Result<String> ReadTypedLine() {
  auto [Columns, Rows] = TRY(QueryScreenSize(SystemTable->ConOut));
  String Line;
  TRY(Line.Resize(Columns * Rows));
  size_t Size = TRY(BorrowedFile{ShellState.OwnParameters.StdIn}.Read(WritableBytesOf(Line)));
  Line.Truncate(Size / sizeof(char16_t));
  return Line;
}

// Without memory for a line, trying again at once would only spin. The key is left for the line, unless it has been
// tried for already.
void WaitForKeyAfterFailure(bool FailedBefore) {
  auto* Keyboard = SystemTable->ConIn;
  EFI_INPUT_KEY Dropped{};
  if (FailedBefore) Keyboard->ReadKeyStroke(Keyboard, &Dropped);
  Ignore(WaitFor(Keyboard->WaitForKey));
}

// Redirected input is ConIn as well, which gives it as characters whatever its encoding. It is shown as if typed.
Result<String> ReadRedirectedLine() {
  String Line;
  EFI_INPUT_KEY Key{};
  while (Key.UnicodeChar != CHAR_LINEFEED) {
    EFI_STATUS Status = SystemTable->ConIn->ReadKeyStroke(SystemTable->ConIn, &Key);
    if (Status == EFI_NOT_READY && !Line.empty()) break;
    if (Failed(Status) || !Line.Append(Key.UnicodeChar)) return EFI_END_OF_FILE;
  }
  Line.Truncate(TrimEnd(Line, u"\r\n").size());
  PrintFormatted("%s\r\n", Line);
  return Line;
}

}  // namespace

void PrintPrompt() {
  auto* Directory = FindShellVariable(u"cwd");
  if (Directory && Directory->Value.size() > 1) {
    PrintHiiMessage(CoreText::DirectoryPrompt, Directory->Value);
  } else {
    PrintHiiMessage(CoreText::PlainPrompt);
  }
}

void RunPromptLoop() {
  bool Typed = IsConsoleInput(ShellState.OwnParameters.StdIn);
  bool ReadFailed = false;
  ReleaseDeferredFreeList();
  while (!GetExitLatch().ExitRequested) {
    DeferredFreeScope Lent;
    ShellState.PageBreakOn = false;
    ShellState.Logger->NotePrompt();
    MoveCursorToLineStart();
    PrintPrompt();
    auto Line = Typed ? ReadTypedLine() : ReadRedirectedLine();
    if (Line.Status() == EFI_END_OF_FILE) return;
    if (Line.Status() == EFI_OUT_OF_RESOURCES) WaitForKeyAfterFailure(ReadFailed);
    ReadFailed = !Line;
    if (ReadFailed) continue;
    BootServices->CheckEvent(ShellProtocol->ExecutionBreak);  // a Ctrl-C at the prompt is not meant for the line
    ExecuteOneCommandLine(*Line);
  }
}
