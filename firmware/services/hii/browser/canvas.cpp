// Drawing on the picture, and bringing the console up to date with it.
#include "firmware/services/hii/browser/canvas.h"

#include "platform/base/event.h"

namespace {

// Begin refuses a console smaller than this.
constexpr size_t MinColumns = 40;
constexpr size_t MinRows = 16;
constexpr char16_t FirstSpecial = 0xFFF0;  // width markers, and what is no character
constexpr size_t MaxRun = 128;

// Reads the console's mode first and calls it only for a change; SetColour does the same.
void SetCursorVisible(bool Visible) {
  auto* Output = SystemTable->ConOut;
  if (Output->Mode->CursorVisible != Visible) Output->EnableCursor(Output, Visible);
}

void SetColour(size_t Colour) {
  auto* Output = SystemTable->ConOut;
  if (static_cast<size_t>(Output->Mode->Attribute) != Colour) Output->SetAttribute(Output, Colour);
}

// A word that is longer than a line is most often a device path, which reads best when cut behind a node or a field.
size_t FindBreak(StringView Line, size_t Width) {
  // Searching from Width itself lets a word fill the line: "hello world" at width 5 breaks at 5. A
  // blank with only blanks before it does not count, as the line would show nothing.
  if (size_t Blank = Line.rfind(u' ', Width); Blank != NotFound && Line.find_first_not_of(u' ') < Blank) return Blank;
  // A separator stays on the line it ends, hence the search from Width - 1. A '/' is preferred
  // even where a ',' lies further right.
  for (char16_t Separator : {u'/', u','})
    if (size_t Place = Line.rfind(Separator, Width - 1); Place != NotFound) return Place + 1;
  return Width;
}

}  // namespace

// Lend goes back to the colour and cursor of this mode.
Canvas::Canvas() : Found(*SystemTable->ConOut->Mode) {}

// Starts a page: takes up the console's present size and blanks Picture. Shown is kept while the
// size stays the same, so that Show sends only what differs from the page before.
Result<> Canvas::Begin() {
  auto* Output = SystemTable->ConOut;
  size_t NewWidth = 0;
  size_t NewHeight = 0;
  TRY(Output->QueryMode(Output, Output->Mode->Mode, &NewWidth, &NewHeight));
  if (NewWidth < MinColumns || NewHeight < MinRows) return EFI_UNSUPPORTED;
  if (NewWidth != Width || NewHeight != Height) {
    // If an allocation fails, the size stays zero: drawing and showing then do nothing, and the
    // next Begin tries again.
    Width = Height = 0;
    Picture = TRY(Vector<CELL>::OfSize(NewWidth * NewHeight));
    Shown = TRY(Vector<CELL>::OfSize(NewWidth * NewHeight));
    Width = NewWidth;
    Height = NewHeight;
  }
  for (CELL& Cell : Picture) Cell = {u' ', Colours::Plain};
  return {};
}

void Canvas::Put(size_t Column, size_t Row, uint8_t Colour, StringView Text) {
  for (char16_t Character : Text) Fill(Column++, Row, Colour, 1, Character);
}

// Clips at the right and bottom edges and does not wrap. Control characters and specials become
// blanks, so that each cell takes one column and the console's cursor stays in step with Picture.
void Canvas::Fill(size_t Column, size_t Row, uint8_t Colour, size_t Count, char16_t Character) {
  if (Character < u' ' || Character >= FirstSpecial) Character = u' ';
  for (; Count > 0 && Column < Width && Row < Height; --Count) Picture[Row * Width + Column++] = {Character, Colour};
}

// A text of 20 characters on 80 columns starts at column 30; one that is too wide starts at 0 and
// is cut.
void Canvas::PutCentred(size_t Row, uint8_t Colour, StringView Text) {
  Put(Text.size() < Width ? (Width - Text.size()) / 2 : 0, Row, Colour, Text);
}

void Canvas::PutHints(std::initializer_list<KEY_HINT> Hints) {
  constexpr size_t Gap = 3;
  size_t Row = Height - 1;
  Fill(0, Row, Colours::Plain, Width);
  for (size_t Column = 1; const KEY_HINT& Hint : Hints) {
    StringView Key = Hint.Key.Text(), Meaning = Hint.Meaning.Text();
    // A hint without a key takes no room. Otherwise a key of 3 characters at column 1 puts its
    // meaning at 5, and a meaning of 4 puts the next key at 12.
    if (Key.empty()) continue;
    Put(Column, Row, Colours::Key, Key);
    Column += Key.size() + 1;
    Put(Column, Row, Colours::Plain, Meaning);
    Column += Meaning.size() + Gap;
  }
}

void Canvas::Show() {
  SetCursorVisible(false);
  for (size_t Row = 0; Row < Height; ++Row) ShowRow(Row);
  // Taking the place out makes it good for one Show; without a new one the cursor stays hidden.
  if (auto Place = std::exchange(Cursor, std::nullopt)) {
    SystemTable->ConOut->SetCursorPosition(SystemTable->ConOut, Place->Column, Place->Row);
    SetCursorVisible(true);
  }
}

// Sends all from the first changed cell to the last, in runs of one colour.
void Canvas::ShowRow(size_t Row) {
  size_t Next = Row * Width;
  size_t End = Next + (Row + 1 == Height ? Width - 1 : Width);  // writing the very last cell would scroll
  while (Next < End && Picture[Next] == Shown[Next]) ++Next;
  while (Next < End && Picture[End - 1] == Shown[End - 1]) --End;
  if (Next == End) return;

  auto* Output = SystemTable->ConOut;
  // Needed once for each row, as the console moves its cursor along with each run.
  Output->SetCursorPosition(Output, Next % Width, Row);
  while (Next < End) {
    char16_t Run[MaxRun + 1];
    size_t Length = 0;
    uint8_t Colour = Picture[Next].Colour;
    for (; Next < End && Length < MaxRun && Picture[Next].Colour == Colour; ++Next) {
      // Recorded as it is sent, so that the next Show compares with what the console has.
      Shown[Next] = Picture[Next];
      Run[Length++] = Picture[Next].Character;
    }
    Run[Length] = 0;
    SetColour(Colour);
    Output->OutputString(Output, Run);
  }
}

// Asks again after each wait, since the event may be signalled while there is still no key to
// read.
Result<EFI_INPUT_KEY> Canvas::ShowAndReadKey() {
  Show();
  auto* Input = SystemTable->ConIn;
  EFI_INPUT_KEY Key;
  EFI_STATUS Status;
  while ((Status = Input->ReadKeyStroke(Input, &Key)) == EFI_NOT_READY) TRY(WaitFor(Input->WaitForKey));
  TRY(Status);
  return Key;
}

void Canvas::Lend() {
  SetColour(Found.Attribute);
  SetCursorVisible(Found.CursorVisible);
  // Others may draw on the console before the next Show, so what it showed is forgotten and the
  // picture is sent again.
  for (CELL& Cell : Shown) Cell = {};
}

// Takes one line off Rest; Width must be above zero. Blanks at a cut are dropped, but those after
// a line break stay, as trimming comes before the break is removed. CR LF counts as one break:
// "one", two CR LF pairs and "two" give "one", an empty line and "two".
StringView TakeWrappedLine(StringView& Rest, size_t Width) {
  // Looks one character beyond Width, so that a break right behind a full line is found and ends
  // that line instead of making an empty one.
  StringView Line = Rest.substr(0, Rest.substr(0, Width + 1).find_first_of(u"\r\n"));
  if (Line.size() > Width) Line = Line.substr(0, FindBreak(Line, Width));
  Rest = TrimStart(Rest.substr(Line.size()), u" ");
  if (Rest.starts_with(u'\r')) Rest.remove_prefix(1);
  if (Rest.starts_with(u'\n')) Rest.remove_prefix(1);
  return Line;
}

// Wraps just as drawing with TakeWrappedLine does, so the count agrees with it. Empty text has no
// lines, and a break at the very end adds none.
size_t CountWrappedLines(StringView Text, size_t Width) {
  size_t Count = 0;
  for (; !Text.empty(); ++Count) TakeWrappedLine(Text, Width);
  return Count;
}
