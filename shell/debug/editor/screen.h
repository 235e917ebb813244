// The editors' screen. They draw all of it anew after each key, into memory, and only the cells that differ from what
// is shown go to the console. Drawing cannot fail. Columns and rows count from 0.
#pragma once

#include "platform/base/string.h"

struct SCREEN_PLACE {
  size_t Column = 0;
  size_t Row = 0;
};

enum class INK : uint8_t { Normal, Inverse, Yellow };

class EditorScreen {
 public:
  EditorScreen() = default;
  EditorScreen(const EditorScreen&) = delete;

  // Leaves the console empty, in the colours that it had.
  ~EditorScreen();

  Result<> Open();

  size_t Columns() const { return Width; }
  size_t LastRow() const { return Height - 1; }

  // The rows between the title bar and the status bar.
  static constexpr size_t FirstTextRow = 1;
  size_t TextRows() const { return Height - 2; }

  void BlankScreenRow(size_t Row, INK Ink = INK::Normal);
  void BlankTextRows();

  // What lies beyond the row's end is left out. A control character is drawn as a dot, and a tab as a blank.
  void Put(SCREEN_PLACE Place, char16_t Character, INK Ink = INK::Normal);
  // Gives the column behind the text.
  size_t Put(SCREEN_PLACE Place, StringView Text, INK Ink = INK::Normal);
  void Invert(SCREEN_PLACE Place);

  void Show(SCREEN_PLACE Cursor);

  // Someone else has printed: that stays until the next key, after which all cells are sent again.
  void NoteForeignText() { HasForeignText = true; }
  void NoteKey();

 private:
  struct CELL {
    char16_t Character = u' ';
    INK Ink = INK::Normal;

    bool operator==(const CELL&) const = default;
  };

  size_t IndexOf(SCREEN_PLACE Place) const { return Place.Row * Width + Place.Column; }
  size_t AttributeOf(INK Ink) const;
  void Clear();
  void ShowRow(size_t Row);
  void Send(size_t First, size_t End);

  size_t Width = 0;
  size_t Height = 0;
  size_t NormalAttribute = 0;
  Vector<CELL> Drawn;
  Vector<CELL> Shown;
  bool HasForeignText = false;
};

// The cursor's position along the rows or the columns of a buffer, and the first of them that is on the screen.
struct VIEW_AXIS {
  size_t Position = 0;
  size_t First = 0;

  size_t OnScreen() const { return Position - First; }

  // A target outside the view scrolls it under the cursor, which keeps its place on the screen as far as it can.
  void MoveTo(size_t Target, size_t Visible) {
    if (Target < First || Target - First >= Visible) First = Target < OnScreen() ? 0 : Target - OnScreen();
    Position = Target;
  }
};
