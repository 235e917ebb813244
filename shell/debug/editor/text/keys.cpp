// What the text editor shows, and what its keys and the mouse do.
#include <algorithm>

#include "shell/debug/editor/text/text_editor.h"

// Draws the visible part of the text, and turns keys and mouse clicks into cursor moves and edits.
// Moves go through MoveTextCursor, which clamps the place to the text and scrolls the view, so
// callers may hand it a row past the last line. Edits are refused for a read-only text before
// Buffer is touched, and set Modified once they have succeeded.
void TextEditor::Draw() {
  char16_t Details[32];
  FormatInto(Details, u"     %-10s%-11s", Buffer.FileType == ENCODING::Ascii ? u"ASCII" : u"UNICODE",
             ReadOnly ? u"ReadOnly" : u"");
  DrawEditorTitleBar(Screen, u"UEFI EDIT", FileName, Details, Modified);
  for (size_t Row = Rows.First; Row < std::min(Buffer.NumLines(), Rows.First + Screen.TextRows()); ++Row)
    DrawTextLine(Row);
  Status.RedrawStatusBar(Screen, SCREEN_PLACE{Columns.Position, Rows.Position}, ModeInsert);
}

void TextEditor::DrawTextLine(size_t Row) {
  // The row must not lie above the view. With Rows.First at 10, row 12 is drawn on screen row 3,
  // below the title bar.
  SCREEN_PLACE Place{0, EditorScreen::FirstTextRow + Row - Rows.First};
  for (; Place.Column < Screen.Columns() && Columns.First + Place.Column < Buffer.LengthOf(Row); ++Place.Column)
    Screen.Put(Place, Buffer.At({Row, Columns.First + Place.Column}));
}

SCREEN_PLACE TextEditor::CursorPlace() const {
  return {Columns.OnScreen(), EditorScreen::FirstTextRow + Rows.OnScreen()};
}

void TextEditor::MoveTextCursor(TEXT_POSITION Place) {
  // The row moves first, since LineLength below has to be that of the new row.
  Rows.MoveTo(std::min(Place.Row, LastLine()), Screen.TextRows());
  // The place behind the last character is allowed. The wider column is not remembered when the
  // cursor crosses a short line.
  const size_t Column = std::min(Place.Column, LineLength());
  // A move beyond the right edge ends on it.
  if (Column >= Columns.First + Screen.Columns()) Columns.First = Column - (Screen.Columns() - 1);
  // On 80 columns, a move from the text's left edge to column 100 has set First to 21. The cursor
  // is then on screen column 79, and MoveTo scrolls no further.
  Columns.MoveTo(Column, Screen.Columns());
}

void TextEditor::MoveTextCursorRight() {
  auto [Row, Column] = Cursor();
  if (!IsAtLineEnd()) return MoveTextCursor({Row, Column + 1});
  if (Row < LastLine()) MoveTextCursor({Row + 1, 0});
}

void TextEditor::MoveTextCursorLeft() {
  auto [Row, Column] = Cursor();
  if (Column > 0) return MoveTextCursor({Row, Column - 1});
  // Lands behind the last character of the row above, where a deletion joins the two lines.
  // Backspace relies on that.
  if (Row > 0) MoveTextCursor({Row - 1, Buffer.LengthOf(Row - 1)});
}

void TextEditor::HandleMouse() {
  auto Report = Pointer.Read(Screen, 0, Screen.Columns() - 1);
  // Motion alone needs nothing more here: Read has already moved Pointer.Place.
  if (!Report || !Report->ButtonDown) return;
  // Read keeps the pointer at or below FirstTextRow, so the subtraction cannot wrap.
  MoveTextCursor({Rows.First + Pointer.Place.Row - EditorScreen::FirstTextRow, Columns.First + Pointer.Place.Column});
  // A click behind a line's end puts the cursor on that end, and the pointer follows it there.
  Pointer.Place = CursorPlace();
}

Result<> TextEditor::HandleKey(EFI_INPUT_KEY Key) {
  auto [Row, Column] = Cursor();
  switch (Key.ScanCode) {
    // A key that stands for a character has no scan code.
    case SCAN_NULL: return HandleCharacter(Key.UnicodeChar);
    case SCAN_DELETE: TRY(CheckWritable()); return DeleteAtCursor();
    case SCAN_INSERT: ModeInsert = !ModeInsert; break;
    case SCAN_UP: MoveTextCursor({Row - std::min<size_t>(Row, 1), Column}); break;
    case SCAN_DOWN: MoveTextCursor({Row + 1, Column}); break;
    // On row 5 with 20 text rows it goes back by 5, to row 0, where a plain subtraction would
    // wrap.
    case SCAN_PAGE_UP: MoveTextCursor({Row - std::min(Row, Screen.TextRows()), Column}); break;
    case SCAN_PAGE_DOWN: MoveTextCursor({Row + Screen.TextRows(), Column}); break;
    case SCAN_RIGHT: MoveTextCursorRight(); break;
    case SCAN_LEFT: MoveTextCursorLeft(); break;
    case SCAN_HOME: MoveTextCursor({Row, 0}); break;
    case SCAN_END: MoveTextCursor({Row, LineLength()}); break;
    default: return Tell(Text::EditorUnknownCommand);
  }
  return {};
}

Result<> TextEditor::CheckWritable() {
  return ReadOnly ? Status.Fail(EFI_ACCESS_DENIED, Text::EditReadOnly) : EFI_SUCCESS;
}

Result<> TextEditor::HandleCharacter(char16_t Character) {
  TRY(CheckWritable());
  if (Character == CHAR_NULL || Character == CHAR_TAB) return {};
  if (Character == CHAR_BACKSPACE) {
    // Without this, the move left would do nothing and the character under the cursor would be
    // deleted.
    if (Rows.Position == 0 && Columns.Position == 0) return {};
    MoveTextCursorLeft();
    return DeleteAtCursor();
  }
  if (Character == CHAR_CARRIAGE_RETURN || Character == CHAR_LINEFEED) {
    // The cursor is now at the end of the shortened line, so the move right at the bottom takes it
    // to the start of the new one.
    TRY(Buffer.SplitLine(Cursor()));
    Modified = true;
  } else if (IsTypable(Character)) {
    // Length 0 inserts and 1 overwrites. At a line's end there is nothing to overwrite, so the
    // character is inserted in both modes.
    TRY(ReplaceAtCursor(ModeInsert || IsAtLineEnd() ? 0 : 1, {&Character, 1}));
  } else {
    return Tell(Text::EditorUnknownCommand);
  }
  MoveTextCursorRight();
  return {};
}

Result<> TextEditor::ReplaceAtCursor(size_t Length, StringView Text) {
  TRY(Buffer.Replace(Cursor(), Length, Text));
  Modified = true;
  return {};
}

Result<> TextEditor::DeleteAtCursor() {
  if (!IsAtLineEnd()) return ReplaceAtCursor(1, {});
  // The last line has no next one to join.
  if (Rows.Position == LastLine()) return {};
  Buffer.JoinTextLines(Rows.Position);
  Modified = true;
  return {};
}
