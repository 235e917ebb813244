// What the hex editor shows, and what its keys and the mouse do. A line reads:
//
//   00000010 48 65 6C 6C 6F 00 00 00  00 00 00 00 00 00 00 00  Hello...........
#include <algorithm>

#include "shell/debug/editor/hex/hex_editor.h"

namespace {

constexpr size_t FirstByteColumn = 9;
constexpr size_t CharacterColumn = 59;
constexpr size_t BytesBeforeGap = 8;
constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// Of the byte's high nibble.
constexpr size_t ColumnOfByte(size_t Index) { return FirstByteColumn + 3 * Index + (Index >= BytesBeforeGap); }

// A blank counts as the byte to its right.
constexpr size_t MapHexColumnToByte(size_t Column) {
  size_t Index = 0;
  while (ColumnOfByte(Index) + 1 < Column) ++Index;
  return Index;
}

}  // namespace

void HexEditor::Draw() {
  char16_t Details[64] = {};
  if (Image.ImageKind == IMAGE_KIND::Disk) FormatInto(Details, u"Offset %X | Size %X", Image.Start, Image.Count);
  DrawEditorTitleBar(Screen, u"UEFI HEXEDIT", Image.Name, Details, Modified);
  for (size_t Line = Lines.First; Line < std::min(NumLines(), Lines.First + Screen.TextRows()); ++Line)
    DrawHexLine(Line);
  Status.RedrawStatusBar(Screen, std::nullopt, /*InsertMode=*/false);
}

void HexEditor::DrawHexLine(size_t Line) {
  const size_t Row = EditorScreen::FirstTextRow + Line - Lines.First;
  const size_t Start = Line * BytesPerLine;
  char16_t Label[20];
  Screen.Put({0, Row}, FormatInto(Label, u"%8X ", Start));
  for (size_t Index = 0; Index < std::min(BytesPerLine, Size() - Start); ++Index) {
    const size_t Offset = Start + Index;
    const uint8_t Byte = Image.Content[Offset];
    const INK Ink = HasSelection() && Offset >= *SelectStart && Offset <= *SelectEnd ? INK::Inverse : INK::Normal;
    Screen.Put({ColumnOfByte(Index), Row}, HexDigits[Byte >> 4], Ink);
    Screen.Put({ColumnOfByte(Index) + 1, Row}, HexDigits[Byte & 0x0F], Ink);
    Screen.Put({CharacterColumn + Index, Row}, Byte < u' ' ? u'.' : char16_t{Byte});
  }
}

SCREEN_PLACE HexEditor::CursorPlace() const {
  return {ColumnOfByte(Cursor % BytesPerLine) + (Nibble == NIBBLE::Low), EditorScreen::FirstTextRow + Lines.OnScreen()};
}

void HexEditor::MoveHexCursor(size_t Offset, NIBBLE Half) {
  Cursor = std::min(Offset, Size());
  Nibble = IsAtEnd() ? NIBBLE::High : Half;
  Lines.MoveTo(Cursor / BytesPerLine, Screen.TextRows());
}

void HexEditor::MoveUp(size_t LineCount) {
  MoveHexCursor(Cursor - std::min(LineCount, Lines.Position) * BytesPerLine, Nibble);
}

void HexEditor::MoveDown(size_t LineCount) {
  MoveHexCursor(Cursor + std::min(LineCount, NumLines() - 1 - Lines.Position) * BytesPerLine, Nibble);
}

void HexEditor::MoveCursorToPointer() {
  size_t Line = std::min(Lines.First + Pointer.Place.Row - EditorScreen::FirstTextRow, NumLines() - 1);
  size_t Index = MapHexColumnToByte(Pointer.Place.Column);
  size_t Offset = Line * BytesPerLine + Index;
  if (Offset >= Size() && Size() > 0 && Drag != DRAG::None) {
    MoveHexCursor(Size() - 1, NIBBLE::Low);
  } else {
    MoveHexCursor(Offset, Pointer.Place.Column > ColumnOfByte(Index) ? NIBBLE::Low : NIBBLE::High);
  }
  Pointer.Place = CursorPlace();
}

void HexEditor::EndSelectionAtCursor() {
  SelectEnd = SelectStart && Cursor >= *SelectStart && !IsAtEnd() ? std::optional{Cursor} : std::nullopt;
}

void HexEditor::HandleMouse() {
  auto Report = Pointer.Read(Screen, ColumnOfByte(0), ColumnOfByte(BytesPerLine - 1) + 1);
  if (!Report) return;
  if (!Report->ButtonDown) {
    if (std::exchange(Drag, DRAG::None) != DRAG::Selecting) return;
    EndSelectionAtCursor();
    if (!SelectEnd) SelectStart.reset();
    return;
  }
  MoveCursorToPointer();
  if (Drag == DRAG::None) {
    PressedByte = Cursor;
    Drag = DRAG::Pressed;
  } else if (Drag == DRAG::Selecting) {
    EndSelectionAtCursor();
  } else if (Report->Moved) {
    SelectStart = PressedByte;
    SelectEnd.reset();
    Drag = DRAG::Selecting;
  }
}

Result<> HexEditor::HandleKey(EFI_INPUT_KEY Key) {
  const size_t LineStart = Lines.Position * BytesPerLine;
  switch (Key.ScanCode) {
    case SCAN_NULL: return HandleCharacter(Key.UnicodeChar);
    case SCAN_UP: MoveUp(1); break;
    case SCAN_DOWN: MoveDown(1); break;
    case SCAN_PAGE_UP: MoveUp(Screen.TextRows()); break;
    case SCAN_PAGE_DOWN: MoveDown(Screen.TextRows()); break;
    case SCAN_RIGHT: MoveHexCursor(Cursor + 1); break;
    case SCAN_LEFT: MoveHexCursor(Cursor > 0 ? Cursor - 1 : 0); break;
    case SCAN_HOME: MoveHexCursor(LineStart); break;
    case SCAN_END: MoveHexCursor(LineStart + BytesPerLine - 1, NIBBLE::Low); break;
    case SCAN_DELETE:
      if (!IsAtEnd()) RemoveHexBytes(Cursor, 1);
      break;
    default: return Tell(Text::EditorUnknownCommand);
  }
  return {};
}

Result<> HexEditor::HandleCharacter(char16_t Character) {
  if (auto Digit = HexDigitValue(Character)) return TypeDigit(*Digit);
  if (Character == CHAR_BACKSPACE) {
    if (Cursor > 0) RemoveHexBytes(Cursor - 1, 1);
    return {};
  }
  if (IsTypable(Character) || Character == CHAR_NULL || Character == CHAR_LINEFEED) return {};
  return Tell(Text::EditorUnknownCommand);
}

// A digit comes in from the right, so two of them spell the byte whatever it was.
Result<> HexEditor::TypeDigit(uint8_t Digit) {
  if (IsAtEnd()) TRY(Image.Content.Insert(Cursor, 0));
  uint8_t& Byte = Image.Content[Cursor];
  Byte = (Byte & 0x0F) << 4 | Digit;
  Modified = true;
  if (Nibble == NIBBLE::High) {
    MoveHexCursor(Cursor, NIBBLE::Low);
  } else {
    MoveHexCursor(Cursor + 1);
  }
  return {};
}

void HexEditor::RemoveHexBytes(size_t Start, size_t Length) {
  Image.Content.Erase(Start, Length);
  Modified = true;
  MoveHexCursor(Cursor <= Start ? Cursor : Cursor - std::min(Length, Cursor - Start));
}

void HexEditor::AfterKey() {
  // The buffer may have shrunk under the selection.
  if (SelectStart >= Size() || SelectEnd >= Size()) SelectStart = SelectEnd = std::nullopt;
  if (Image.HasWrongLength() && !WarnedOfLength) Status.SetStatusBarText(Text::HexLengthChanged);
  WarnedOfLength = Image.HasWrongLength();
}
