// The two pictures of the screen, and sending their difference.
#include "shell/debug/editor/screen.h"

#include "platform/base/firmware.h"
#include "platform/uefi/console.h"
#include "shell/lib/text/print.h"

namespace {

// Keeps two pictures of the console: Drawn takes what is put, and Shown holds what was sent. Open
// has to succeed before anything is drawn, since it gives both their cells. Show then compares
// them row by row, sends the stretch between the first and the last cell that differ, and copies
// it into Shown. Clear blanks the console and Shown together, so that the two go on matching.
constexpr size_t LeastColumns = 40;
constexpr size_t LeastRows = 3;
constexpr size_t LongestPiece = 199;

constexpr char16_t Printable(char16_t Character) {
  if (Character == CHAR_TAB) return u' ';
  return Character < u' ' || (Character >= 0x7F && Character < 0xA0) ? u'.' : Character;
}

void SetAttribute(size_t Attribute) {
  auto* Console = SystemTable->ConOut;
  if (static_cast<size_t>(Console->Mode->Attribute) != Attribute) Console->SetAttribute(Console, Attribute);
}

void ShowCursor(bool Visible) {
  auto* Console = SystemTable->ConOut;
  if (Console->Mode->CursorVisible != Visible) Console->EnableCursor(Console, Visible);
}

}  // namespace

EditorScreen::~EditorScreen() {
  // Shown gets its cells in Open, so a screen that was never opened leaves the console alone.
  if (!Shown.empty()) Clear();
}

Result<> EditorScreen::Open() {
  auto* Console = SystemTable->ConOut;
  TRY(Console->QueryMode(Console, Console->Mode->Mode, &Width, &Height));
  // Three rows leave one for text between the two bars, so TextRows() is at least 1.
  if (Width < LeastColumns || Height < LeastRows) return EFI_UNSUPPORTED;
  // Taken before any other ink is set, as Clear goes back to it.
  NormalAttribute = Console->Mode->Attribute;
  TRY(Drawn.Resize(Width * Height));
  TRY(Shown.Resize(Width * Height));
  Clear();
  return {};
}

void EditorScreen::Clear() {
  SetAttribute(NormalAttribute);
  SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
  ShowCursor(true);
  // A default cell is a blank in normal ink, just what ClearScreen leaves behind.
  for (CELL& Cell : Shown) Cell = {};
}

void EditorScreen::NoteKey() {
  if (std::exchange(HasForeignText, false)) Clear();
}

size_t EditorScreen::AttributeOf(INK Ink) const {
  size_t Background = BackgroundOf(NormalAttribute);
  // The two colours change places. A background has no bright bit, so yellow, 0x0E, becomes brown,
  // 0x06, when it moves there.
  if (Ink == INK::Inverse) return TextAttribute(Background, ForegroundOf(NormalAttribute) & ~EFI_BRIGHT);
  return Ink == INK::Yellow ? TextAttribute(EFI_YELLOW, Background) : NormalAttribute;
}

void EditorScreen::BlankScreenRow(size_t Row, INK Ink) {
  for (CELL& Cell : std::span{&Drawn[IndexOf({0, Row})], Width}) Cell = {.Ink = Ink};
}

void EditorScreen::BlankTextRows() {
  for (size_t Row = FirstTextRow; Row < LastRow(); ++Row) BlankScreenRow(Row);
}

void EditorScreen::Put(SCREEN_PLACE Place, char16_t Character, INK Ink) {
  // A column past the edge would land in the next row. The row is not checked: it must be on the
  // screen.
  if (Place.Column < Width) Drawn[IndexOf(Place)] = {Printable(Character), Ink};
}

size_t EditorScreen::Put(SCREEN_PLACE Place, StringView Text, INK Ink) {
  // The column counts on past the edge, so the result can be greater than Width.
  for (char16_t Character : Text) Put({Place.Column++, Place.Row}, Character, Ink);
  return Place.Column;
}

void EditorScreen::Invert(SCREEN_PLACE Place) {
  if (Place.Column >= Width) return;
  INK& Ink = Drawn[IndexOf(Place)].Ink;
  Ink = Ink == INK::Inverse ? INK::Normal : INK::Inverse;
}

void EditorScreen::Show(SCREEN_PLACE Cursor) {
  for (size_t Row = 0; Row < Height; ++Row) ShowRow(Row);
  // The last piece sent may have left the attribute of another ink.
  SetAttribute(NormalAttribute);
  MoveCursor(Cursor.Column, Cursor.Row);
  ShowCursor(true);
}

void EditorScreen::ShowRow(size_t Row) {
  size_t First = IndexOf({0, Row});
  // On 80 by 25 the last row has cells 1920 to 1999, and End is 1999, so cell 1999 is never sent.
  size_t End = First + Width - (Row == LastRow());  // the very last cell would make the console scroll
  while (First < End && Drawn[First] == Shown[First]) ++First;
  while (First < End && Drawn[End - 1] == Shown[End - 1]) --End;
  if (First == End) return;
  ShowCursor(false);
  MoveCursor(First % Width, Row);
  Send(First, End);
}

// In pieces of one ink.
void EditorScreen::Send(size_t First, size_t End) {
  // One piece follows another without moving the cursor, because the console leaves it behind the
  // text it has just printed.
  for (size_t Index = First; Index < End;) {
    const INK Ink = Drawn[Index].Ink;
    char16_t Piece[LongestPiece + 1];
    size_t Length = 0;
    // A piece ends where the ink changes or at 199 characters, which leaves room for the null. A
    // stretch of 240 cells in one ink goes out as 199 and 41.
    for (; Index < End && Drawn[Index].Ink == Ink && Length < LongestPiece; ++Index) {
      Shown[Index] = Drawn[Index];
      Piece[Length++] = Drawn[Index].Character;
    }
    Piece[Length] = u'\0';
    SetAttribute(AttributeOf(Ink));
    SystemTable->ConOut->OutputString(SystemTable->ConOut, Piece);
  }
}
