// Drawing the message box on the system table's console.
#include "hii/message_box.h"

#include "platform/base/firmware.h"

namespace {

constexpr size_t BoxAttribute = EFI_LIGHTGRAY | EFI_BACKGROUND_BLUE;
constexpr size_t FrameColumns = 2;
constexpr size_t ReservedRows = 3;  // the frame's two, and the last row, where the console would scroll
constexpr StringView Ellipsis = u"...";
constexpr int MaxFailedReads = 100;

struct EXTENT {
  size_t Characters;
  size_t Columns;
};

// The longest start of a text that fits into Limit columns.
EXTENT MeasureWithin(StringView Text, size_t Limit) {
  EXTENT Extent{};
  for (size_t Step = 1; char16_t Character : Text) {
    if (Character == NarrowMarker || Character == WideMarker) {
      Step = Character == WideMarker ? 2 : 1;
    } else if (Extent.Columns + Step <= Limit) {
      Extent.Columns += Step;
    } else {
      break;
    }
    ++Extent.Characters;
  }
  return Extent;
}

// Writes at one place on the screen through a small buffer: a box must be seen when memory has run out, too.
class Pen {
 public:
  Pen(size_t Column, size_t Row) { SystemTable->ConOut->SetCursorPosition(SystemTable->ConOut, Column, Row); }
  ~Pen() { Flush(); }

  void Repeat(char16_t Character, size_t Count) {
    for (; Count > 0; --Count) {
      Pending[Length++] = Character;
      if (Length == Capacity) Flush();
    }
  }

  Pen& Write(StringView Text) {
    for (char16_t Character : Text) Repeat(Character, 1);
    return *this;
  }

 private:
  static constexpr size_t Capacity = 127;

  void Flush() {
    Pending[std::exchange(Length, 0)] = 0;
    SystemTable->ConOut->OutputString(SystemTable->ConOut, Pending);
  }

  char16_t Pending[Capacity + 1];
  size_t Length = 0;
};

struct BOX {
  size_t Left;
  size_t Width;  // inside the frame

  void DrawFrameRow(size_t Row, char16_t First, char16_t Fill, char16_t Last) const {
    Pen Line{Left, Row};
    Line.Repeat(First, 1);
    Line.Repeat(Fill, Width);
    Line.Repeat(Last, 1);
  }

  void DrawText(size_t Row, StringView Text) const {
    DrawFrameRow(Row, BOXDRAW_VERTICAL, u' ', BOXDRAW_VERTICAL);
    EXTENT Fitting = MeasureWithin(Text, Width);
    if (Fitting.Characters == Text.size()) {
      Pen{Left + 1 + (Width - Fitting.Columns) / 2, Row}.Write(Text);
    } else if (Fitting.Characters >= Ellipsis.size()) {
      Pen{Left + 1, Row}.Write(Text.substr(0, Fitting.Characters - Ellipsis.size())).Write(Ellipsis);
    }
  }
};

void DrawCentred(std::span<const StringView> Lines, size_t Columns, size_t Rows) {
  size_t Width = 0;
  for (StringView Line : Lines)
    if (MeasureDisplayWidth(Line) > Width) Width = MeasureDisplayWidth(Line);
  if (Width > Columns - FrameColumns) Width = Columns - FrameColumns;
  if (Lines.size() > Rows - ReservedRows) Lines = Lines.first(Rows - ReservedRows);

  BOX Box{(Columns - Width - FrameColumns) / 2, Width};
  size_t Row = (Rows - Lines.size() - ReservedRows) / 2;
  Box.DrawFrameRow(Row++, BOXDRAW_DOWN_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_DOWN_LEFT);
  for (StringView Line : Lines) Box.DrawText(Row++, Line);
  Box.DrawFrameRow(Row, BOXDRAW_UP_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_UP_LEFT);
}

}  // namespace

size_t MeasureDisplayWidth(StringView Text) { return MeasureWithin(Text, SIZE_MAX).Columns; }

void DrawMessageBox(std::initializer_list<StringView> Lines) {
  auto* Output = SystemTable->ConOut;
  const EFI_SIMPLE_TEXT_OUTPUT_MODE Saved = *Output->Mode;
  size_t Columns = 0;
  size_t Rows = 0;
  if (Failed(Output->QueryMode(Output, Saved.Mode, &Columns, &Rows))) return;
  if (Columns < FrameColumns || Rows < ReservedRows) return;

  Output->EnableCursor(Output, false);
  Output->SetAttribute(Output, BoxAttribute);
  DrawCentred(Lines, Columns, Rows);
  Output->EnableCursor(Output, Saved.CursorVisible);
  Output->SetCursorPosition(Output, Saved.CursorColumn, Saved.CursorRow);
  Output->SetAttribute(Output, Saved.Attribute);
}

std::optional<EFI_INPUT_KEY> ShowMessageBox(std::initializer_list<StringView> Lines) {
  DrawMessageBox(Lines);
  auto* Input = SystemTable->ConIn;
  for (int Failures = 0; Failures < MaxFailedReads;) {
    EFI_INPUT_KEY Key;
    EFI_STATUS Status = Input->ReadKeyStroke(Input, &Key);
    if (!Failed(Status)) return Key;
    size_t Signalled = 0;
    if (Status != EFI_NOT_READY || Failed(BootServices->WaitForEvent(1, &Input->WaitForKey, &Signalled))) ++Failures;
  }
  return std::nullopt;
}
