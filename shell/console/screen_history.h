// A copy of what the last few screens showed, cell by cell, and a view that can be moved back through it.
#pragma once

#include "platform/base/string.h"
#include "shell/console/system_consoles.h"

// Where a character leaves the cursor, if the row has no end.
constexpr size_t ColumnBehind(char16_t Character, size_t Column) {
  if (Character == CHAR_CARRIAGE_RETURN) return 0;
  if (Character == CHAR_BACKSPACE) return Column > 0 ? Column - 1 : 0;
  return Character == CHAR_LINEFEED ? Column : Column + 1;
}

class ScreenHistory {
 public:
  // Forgets everything, and goes on from the state of a console. On failure nothing is recorded any more.
  Result<> Restart(CONSOLE_SIZE NewSize, const EFI_SIMPLE_TEXT_OUTPUT_MODE& Mode);

  CONSOLE_SIZE Size() const { return Screen; }

  // These follow what the console was told.
  void LogTextToHistory(StringView Text);
  void Clear();
  void SetAttribute(size_t NewAttribute) { Attribute = NewAttribute; }
  void SetCursor(size_t Column, size_t Row);
  void SetCursorVisible(bool Visible) { CursorVisible = Visible; }

  // Each says whether the view moved.
  bool ViewEarlier();
  bool ViewLater();
  bool ViewLive() { return MoveView(LiveTopRow); }

  // Paints the view on a console that was just cleared.
  EFI_STATUS RedrawConsoleFromHistory(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console);

 private:
  static constexpr size_t ScreensKept = 3;

  struct CELL {
    char16_t Character;  // NUL where nothing was ever written
    uint8_t Attribute;
  };

  size_t RowsKept() const { return ScreensKept * Screen.Rows; }
  std::span<CELL> RowAt(size_t Row);
  void BlankRow(size_t Row);
  void FeedLine();
  bool MoveView(size_t TopRow) { return std::exchange(ViewTopRow, TopRow) != TopRow; }
  EFI_STATUS RedrawRow(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Console, size_t ScreenRow);

  Vector<CELL> Cells;  // a ring of rows, so that scrolling moves nothing
  size_t OldestRow = 0;
  CONSOLE_SIZE Screen{};

  // Rows count from the oldest one.
  size_t LiveTopRow = 0;
  size_t ViewTopRow = 0;
  size_t CursorRow = 0;
  size_t CursorColumn = 0;
  uint8_t Attribute = 0;
  bool CursorVisible = false;
};
