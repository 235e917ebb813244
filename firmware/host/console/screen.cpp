// The text screen: characters go to the cursor, a full row wraps, and the last row scrolls.
#include "firmware/host/console/screen.h"

#include <algorithm>

#include "firmware/host/text.h"
#include "platform/base/protocol.h"

namespace {

// Keeps a grid of cells with a cursor and a colour, and passes changes on to a Display.
// OutputString cuts text into runs that fit the row, for Put, and single control characters, for
// Control; both move down through NextRow. Put and NextRow call the Display before they move the
// cursor, so it sees where the change begins. The rows form a ring that starts at TopRow, so a
// cell is found through IndexOf.
constexpr size_t HighestAttribute = 0x7F;
constexpr char16_t NarrowMark = 0xFFF0;
constexpr char16_t WideMark = 0xFFF1;

// What a terminal would obey rather than show, and the marks that choose between narrow and wide glyphs.
bool IsControl(char16_t Character) {
  if (Character < u' ') return Character != CHAR_TAB;
  return (Character >= 0x7F && Character < 0xA0) || Character == NarrowMark || Character == WideMark;
}

}  // namespace

// The order of members matters: State takes its size from Modes, and Cells from State. The
// protocol points at State.Mode, so callers see the live cursor and attribute.
Screen::Screen(SCREEN_SETUP Setup)
    : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL{Thunk<&Screen::Reset>,        Thunk<&Screen::OutputString>,
                                      Thunk<&Screen::TestString>,   Thunk<&Screen::QueryMode>,
                                      Thunk<&Screen::SetMode>,      Thunk<&Screen::SetAttribute>,
                                      Thunk<&Screen::ClearScreen>,  Thunk<&Screen::SetCursorPosition>,
                                      Thunk<&Screen::EnableCursor>, &State.Mode},
      Modes(std::move(Setup.Modes)),
      State{Modes.at(Setup.FirstMode),
            {static_cast<int32_t>(Modes.size()), static_cast<int32_t>(Setup.FirstMode), EFI_LIGHTGRAY, 0, 0, true}},
      Cells(State.Size.Columns * State.Size.Rows),
      Shown(Setup.Shown ? *Setup.Shown : Transcript) {}

std::string Screen::Row(size_t Row) const {
  std::u16string Line;
  for (size_t Column = 0; Column < State.Size.Columns; ++Column) Line += At(Column, Row).Character;
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole line goes.
  Line.erase(Line.find_last_not_of(u' ') + 1);
  return ToUtf8(Line);
}

std::string Screen::Text() const {
  std::string Lines;
  for (size_t Index = 0; Index < State.Size.Rows; ++Index) Lines += Row(Index) + '\n';
  Lines.erase(Lines.find_last_not_of('\n') + 1);
  return Lines;
}

EFI_STATUS Screen::Reset(bool) {
  // Set before the clearing, which fills the cells with the current attribute.
  State.Mode.Attribute = EFI_LIGHTGRAY;
  return ClearScreen();
}

EFI_STATUS Screen::OutputString(const char16_t* Text) {
  if (OnText) OnText(Text, State.Mode.Attribute);
  while (*Text) {
    // Put wraps a full row at once, so at least one cell is free. At column 78 of 80, "abcde" is
    // put as "ab" and then "cde".
    size_t Room = State.Size.Columns - State.Column();
    size_t Length = 0;
    while (Length < Room && !IsControl(Text[Length])) ++Length;
    // The ending null counts as a control character too, so a run stops before it.
    if (Length == 0) {
      Control(*Text++);
    } else {
      Put({Text, Length});
      Text += Length;
    }
  }
  return EFI_SUCCESS;
}

void Screen::Control(char16_t Character) {
  switch (Character) {
    // The column stays; only a carriage return goes back to the row's start.
    case CHAR_LINEFEED: NextRow(false); break;
    case CHAR_CARRIAGE_RETURN: State.Mode.CursorColumn = 0; break;
    // Moves without erasing, and stops at the row's start.
    case CHAR_BACKSPACE: State.Mode.CursorColumn = std::max(State.Mode.CursorColumn - 1, 0); break;
    case NarrowMark:
    case WideMark: break;
    // Another control character, such as escape, takes a cell as a question mark and does not
    // reach the Display itself.
    default: Put(u"?");
  }
}

void Screen::Put(std::u16string_view Text) {
  Shown.Write(State, Text);
  // A row's cells lie together even in the ring, so a pointer can run along them. This needs Text
  // to fit the row, which the callers see to.
  SCREEN_CELL* Cell = &Cells[IndexOf(State.Column(), State.Row())];
  for (char16_t Character : Text) *Cell++ = {Character, static_cast<uint8_t>(State.Mode.Attribute)};
  State.Mode.CursorColumn += static_cast<int32_t>(Text.size());
  if (State.Column() < State.Size.Columns) return;
  State.Mode.CursorColumn = 0;
  NextRow(true);
}

void Screen::NextRow(bool RowIsFull) {
  Shown.NextRow(State, RowIsFull);
  if (!State.OnLastRow()) {
    ++State.Mode.CursorRow;
    return;
  }
  // Scrolling blanks the top row and then makes it the bottom one. The order matters, as IndexOf
  // depends on TopRow. With 25 rows, a TopRow of 24 goes back to 0.
  std::fill_n(&Cells[IndexOf(0, 0)], State.Size.Columns, Blank());
  TopRow = (TopRow + 1) % State.Size.Rows;
}

EFI_STATUS Screen::TestString(const char16_t* Text) {
  auto IsShown = [](char16_t Character) {
    // Control acts on these three, so they pass although they are not shown.
    return !IsControl(Character) || std::u16string_view{u"\r\n\b"}.contains(Character);
  };
  return std::ranges::all_of(std::u16string_view{Text}, IsShown) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS Screen::QueryMode(size_t Number, size_t* Columns, size_t* Rows) {
  TRY(SizeOfMode(Number, Columns, Rows));
  // SetMode calls SizeOfMode directly, so a change of mode is not reported as a question.
  if (OnModeAsked) OnModeAsked();
  return EFI_SUCCESS;
}

EFI_STATUS Screen::SizeOfMode(size_t Number, size_t* Columns, size_t* Rows) const {
  if (!Columns || !Rows) return EFI_INVALID_PARAMETER;
  if (Number >= Modes.size() || Modes[Number].Rows == 0) return EFI_UNSUPPORTED;
  *Columns = Modes[Number].Columns;
  *Rows = Modes[Number].Rows;
  return EFI_SUCCESS;
}

EFI_STATUS Screen::SetMode(size_t Number) {
  // A refused mode leaves the size as it was, since SizeOfMode writes only after its checks.
  TRY(SizeOfMode(Number, &State.Size.Columns, &State.Size.Rows));
  State.Mode.Mode = static_cast<int32_t>(Number);
  // Until this call Cells still has the old mode's size.
  return ClearScreen();
}

EFI_STATUS Screen::SetAttribute(size_t Attribute) {
  if (Attribute > HighestAttribute) return EFI_UNSUPPORTED;
  State.Mode.Attribute = static_cast<int32_t>(Attribute);
  if (OnAttribute) OnAttribute(Attribute);
  return EFI_SUCCESS;
}

EFI_STATUS Screen::ClearScreen() {
  Shown.Clear(State);
  Cells.assign(State.Size.Columns * State.Size.Rows, Blank());
  TopRow = 0;
  return SetCursorPosition(0, 0);
}

EFI_STATUS Screen::SetCursorPosition(size_t Column, size_t Row) {
  // These bounds keep IndexOf within Cells and leave room for the next character.
  if (Column >= State.Size.Columns || Row >= State.Size.Rows) return EFI_UNSUPPORTED;
  State.Mode.CursorColumn = static_cast<int32_t>(Column);
  State.Mode.CursorRow = static_cast<int32_t>(Row);
  return EFI_SUCCESS;
}

EFI_STATUS Screen::EnableCursor(bool Visible) {
  // The Display is not called; it finds the new value in the State of its next call.
  State.Mode.CursorVisible = Visible;
  return EFI_SUCCESS;
}
