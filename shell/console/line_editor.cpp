// Reads keys into a line, and keeps the screen in step with it.
#include "shell/console/line_editor.h"

#include <algorithm>

#include "shell/console/completion.h"
#include "shell/console/logger.h"
#include "shell/core_messages.h"
#include "shell/lib/text/print.h"
#include "shell/lib/text/prompt.h"
#include "shell/state.h"
#include "shell/streams/text_streams.h"

namespace {

constexpr size_t LinesKept = 32;

constinit Vector<String> LineHistory;  // the oldest first
constinit bool InsertMode = true;

Result<> RememberLine(StringView Line) {
  TRY(LineHistory.Append(TRY(String::From(Line))));
  if (LineHistory.size() > LinesKept) LineHistory.Erase(0);
  return {};
}

Result<> ListHistory(CONSOLE_SIZE Screen) {
  constexpr size_t NumberWidth = 5;
  size_t RowsUsed = 0;
  for (size_t Number = 0; const String& Line : LineHistory) {
    size_t Rows = (Line.size() + NumberWidth) / Screen.Columns + 1;
    if (RowsUsed + Rows >= Screen.Rows) {
      TRY(PromptUserWithHiiString(PROMPT_KIND::EnterContinue, CoreText::PressEnter));
      RowsUsed = 0;
    }
    PrintToConsole("%2d. %s\n", ++Number, Line);
    RowsUsed += Rows;
  }
  return {};
}

Result<EFI_INPUT_KEY> ReadKey() {
  auto* Keyboard = SystemTable->ConIn;
  while (true) {
    TRY(WaitFor(Keyboard->WaitForKey));
    EFI_INPUT_KEY Key{};
    EFI_STATUS Status = Keyboard->ReadKeyStroke(Keyboard, &Key);
    if (!Failed(Status)) return Key;
    if (Status != EFI_NOT_READY) return Status;
    if (FileTextInput::Is(Keyboard)) return EFI_END_OF_FILE;
  }
}

class LineEditor {
 public:
  LineEditor(CONSOLE_SIZE Screen, size_t Wanted) : Screen(Screen) {
    // One row stays free, so that the line's start never scrolls off the screen.
    size_t Cells = (Screen.Rows - 1) * Screen.Columns;
    MaxLength = std::min(Wanted, Cells > StartColumn ? Cells - StartColumn - 1 : 0);
  }

  Result<String> Run() {
    TRY(Line.Reserve(MaxLength));  // from here on no change of the line can fail
    while (true) {
      EFI_INPUT_KEY Key = TRY(ReadKey());
      uint16_t ScanCode = Key.UnicodeChar == CHAR_NULL ? Key.ScanCode : uint16_t{SCAN_NULL};
      if (ScanCode != SCAN_PAGE_UP && ScanCode != SCAN_PAGE_DOWN) ShellState.Logger->ShowLiveScreen();
      if (Key.UnicodeChar != CHAR_TAB) Completion = {};
      if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN || ScanCode == SCAN_F7) return Finish(ScanCode == SCAN_F7);
      Key.UnicodeChar != CHAR_NULL ? HandleCharacter(Key.UnicodeChar) : HandleScanCode(ScanCode);
    }
  }

 private:
  void HandleCharacter(char16_t Character) {
    if (Character == CHAR_TAB) return Complete();
    if (Character == CHAR_BACKSPACE && Cursor > 0) return Replace(Cursor - 1, 1, {});
    size_t Overwritten = !InsertMode && Cursor < Line.size();
    if (Character >= u' ' && Line.size() - Overwritten < MaxLength) Replace(Cursor, Overwritten, {&Character, 1});
  }

  void HandleScanCode(uint16_t ScanCode) {
    switch (ScanCode) {
      case SCAN_UP: return Recall(Recalled.value_or(LineHistory.size()) - 1);
      case SCAN_DOWN: return Recall(Recalled ? *Recalled + 1 : 0);
      case SCAN_LEFT: return MoveTo(Cursor > 0 ? Cursor - 1 : 0);
      case SCAN_RIGHT: return MoveTo(std::min(Cursor + 1, Line.size()));
      case SCAN_HOME: return MoveTo(0);
      case SCAN_END: return MoveTo(Line.size());
      case SCAN_INSERT: InsertMode = !InsertMode; return;
      case SCAN_DELETE: return Replace(Cursor, 1, {});
      case SCAN_ESC: return Replace(0, Line.size(), {});
      case SCAN_PAGE_UP: return ShellState.Logger->PageUp();
      case SCAN_PAGE_DOWN: return ShellState.Logger->PageDown();
    }
  }

  // A step beyond either end of the history changes nothing.
  void Recall(size_t Entry) {
    if (Entry >= LineHistory.size()) return;
    Recalled = Entry;
    Replace(0, Line.size(), LineHistory[Entry]);
  }

  void Complete() {
    if (Completion.Candidates.empty()) Completion = OrEmpty(FindCompletions(Line));
    if (Completion.Candidates.empty()) return;
    Replace(Completion.Position, Line.size(), Completion.Candidates[Completion.Next++ % Completion.Candidates.size()]);
  }

  Result<String> Finish(bool ShowHistory) {
    MoveTo(Line.size());
    PrintToConsole("\n");
    if (ShowHistory) {
      Ignore(ListHistory(Screen));
      return String{};
    }
    if (!Line.empty()) Ignore(RememberLine(Line));
    return std::move(Line);
  }

  // Puts as much of the text as fits in place of some characters, and the cursor behind it.
  void Replace(size_t Start, size_t Length, StringView Text) {
    size_t OldLength = Line.size();
    Line.Erase(Start, Length);
    Text = Text.substr(0, MaxLength - Line.size());
    Ignore(Line.Insert(Start, Text));

    MoveTo(Start);
    size_t End = std::max(OldLength, Line.size());
    PrintToConsole("%.*s", End - Start, Line.View().substr(Start));  // with blanks over what is left
    size_t RowsBelow = (StartColumn + End) / Screen.Columns;
    StartRow = std::min(StartRow, Screen.Rows - 1 - RowsBelow);  // the screen may have scrolled
    MoveTo(Start + Text.size());
  }

  void MoveTo(size_t Position) {
    Cursor = Position;
    size_t Column = (StartColumn + Position) % Screen.Columns;
    size_t Row = StartRow + (StartColumn + Position) / Screen.Columns;
    if (std::cmp_not_equal(Console->Mode->CursorColumn, Column) || std::cmp_not_equal(Console->Mode->CursorRow, Row))
      Console->SetCursorPosition(Console, Column, Row);
  }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console = SystemTable->ConOut;
  CONSOLE_SIZE Screen;
  size_t StartColumn = Console->Mode->CursorColumn;
  size_t StartRow = Console->Mode->CursorRow;
  size_t MaxLength;

  String Line;
  size_t Cursor = 0;
  std::optional<size_t> Recalled;  // the entry of the history that was shown last
  COMPLETION Completion;
};

}  // namespace

Result<String> ReadEditedLine(size_t MaxLength) {
  return LineEditor{TRY(QueryScreenSize(SystemTable->ConOut)), MaxLength}.Run();
}

void ReleaseLineHistory() { LineHistory = {}; }
