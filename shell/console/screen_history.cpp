// Follows the console into a ring of rows, and paints any screenful of them.
#include "shell/console/screen_history.h"

#include <algorithm>

Result<> ScreenHistory::Restart(CONSOLE_SIZE NewSize, const EFI_SIMPLE_TEXT_OUTPUT_MODE& Mode) {
  *this = {};
  Screen = NewSize;
  SetAttribute(Mode.Attribute);
  SetCursor(Mode.CursorColumn, Mode.CursorRow);
  SetCursorVisible(Mode.CursorVisible);
  return Cells.Resize(RowsKept() * Screen.Columns);
}

std::span<ScreenHistory::CELL> ScreenHistory::RowAt(size_t Row) {
  if (Cells.empty()) return {};
  return std::span{Cells}.subspan((OldestRow + Row) % RowsKept() * Screen.Columns, Screen.Columns);
}

void ScreenHistory::BlankRow(size_t Row) { std::ranges::fill(RowAt(Row), CELL{u' ', Attribute}); }

void ScreenHistory::FeedLine() {
  if (CursorRow + 1 == RowsKept()) {
    OldestRow = (OldestRow + 1) % RowsKept();
    BlankRow(CursorRow);
  } else if (++CursorRow == LiveTopRow + Screen.Rows) {
    ++LiveTopRow;
    ++ViewTopRow;
  }
}

void ScreenHistory::LogTextToHistory(StringView Text) {
  if (Cells.empty()) return;
  auto Row = RowAt(CursorRow);
  for (char16_t Character : Text) {
    size_t Column = ColumnBehind(Character, CursorColumn);
    if (Column > CursorColumn) Row[CursorColumn] = {Character, Attribute};
    bool Wraps = Column == Screen.Columns;
    CursorColumn = Wraps ? 0 : Column;
    if (Wraps || Character == CHAR_LINEFEED) {
      FeedLine();
      Row = RowAt(CursorRow);
    }
  }
}

void ScreenHistory::Clear() {
  ViewTopRow = LiveTopRow;
  for (size_t Row = LiveTopRow; Row < RowsKept(); ++Row) BlankRow(Row);
  SetCursor(0, 0);
}

void ScreenHistory::SetCursor(size_t Column, size_t Row) {
  CursorColumn = std::min(Column, Screen.Columns - 1);
  CursorRow = LiveTopRow + std::min(Row, Screen.Rows - 1);
}

bool ScreenHistory::ViewEarlier() { return MoveView(ViewTopRow - std::min(ViewTopRow, Screen.Rows / 2)); }
bool ScreenHistory::ViewLater() { return MoveView(std::min(LiveTopRow, ViewTopRow + Screen.Rows / 2)); }

EFI_STATUS ScreenHistory::RedrawConsoleFromHistory(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console) {
  EFI_STATUS Outcome = EFI_SUCCESS;
  Console->EnableCursor(Console, false);
  for (size_t Row = 0; Row < Screen.Rows; ++Row)
    if (EFI_STATUS Status = RedrawRow(Console, Row); Failed(Status)) Outcome = Status;
  Console->SetAttribute(Console, Attribute);
  if (ViewTopRow == LiveTopRow) {
    Console->SetCursorPosition(Console, CursorColumn, CursorRow - LiveTopRow);
    Console->EnableCursor(Console, CursorVisible);
  }
  return Outcome;
}

EFI_STATUS ScreenHistory::RedrawRow(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, size_t ScreenRow) {
  auto Row = RowAt(ViewTopRow + ScreenRow);
  // Writing the last cell of the screen would scroll it.
  if (ScreenRow + 1 == Screen.Rows && !Row.empty()) Row = Row.first(Row.size() - 1);
  String Run;
  for (size_t Start = 0; Start < Row.size(); Start += std::max<size_t>(Run.size(), 1)) {
    Run.Clear();
    for (CELL Cell : Row.subspan(Start)) {
      if (Cell.Character == 0 || Cell.Attribute != Row[Start].Attribute) break;
      TRY(Run.Append(Cell.Character));
    }
    if (Run.empty()) continue;
    Console->SetAttribute(Console, Row[Start].Attribute);
    Console->SetCursorPosition(Console, Start, ScreenRow);
    TRY(Console->OutputString(Console, Run.CStr()));
  }
  return EFI_SUCCESS;
}
