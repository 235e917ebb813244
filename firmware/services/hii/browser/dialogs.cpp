// The browser's messages, lists and input lines.
#include "firmware/services/hii/browser/dialogs.h"

#include <algorithm>

#include "platform/base/format.h"

namespace {

// Draws framed windows over the canvas and reacts to keys until the user accepts or backs out.
// Window works out where a frame goes and clips what does not fit; the message, list and input
// code paints through it. The list and input loops repaint the whole window on each pass, then let
// the canvas show it and wait for a key. Enter ends them with a result, Escape with an empty
// optional, and a console failure leaves through TRY. AskForChoice and AskForNumber then turn the
// index or text that comes back into a value.
constexpr size_t Margin = 2;  // the frame and a blank, on either side
constexpr size_t MinWindowWidth = 24;
// On 25 rows a window gets at most 19 lines: Top is then 3 and the frame lies on rows 2 and 22.
// Two rows stay uncovered at either end, among them the last one with the hints.
constexpr size_t RowsAroundWindow = 6;
constexpr KEY_HINT AcceptHint{Keys::Enter, Phrases::Accept};
constexpr KEY_HINT CancelHint{Keys::Escape, Phrases::Cancel};

// A framed space in the middle of the screen, as large as asked if the screen allows.
class Window {
 public:
  // Members are initialised in the order of their declaration, so Width and Height must stay
  // declared before Left, Top and Title, which are computed from them. On 80 by 25 cells a wish
  // for 10 by 3 with a short title gives Width 24, Left 28 and Top 11.
  Window(Canvas& Screen, StringView Title, size_t WantedWidth, size_t WantedHeight)
      : Width(std::min(std::max({WantedWidth, Title.size() + Margin, MinWindowWidth}), Screen.Columns() - 4 * Margin)),
        Height(std::min(WantedHeight, Screen.Rows() - RowsAroundWindow)),
        Left((Screen.Columns() - Width) / 2),
        Top((Screen.Rows() - Height) / 2),
        Screen(Screen),
        Title(Trim(Title).substr(0, Width - Margin)) {}

  void Clear() const {
    DrawFrameRow(Top - 1, BOXDRAW_DOWN_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_DOWN_LEFT);
    for (size_t Line = 0; Line < Height; ++Line) DrawFrameRow(Top + Line, BOXDRAW_VERTICAL, u' ', BOXDRAW_VERTICAL);
    DrawFrameRow(Top + Height, BOXDRAW_UP_RIGHT, BOXDRAW_HORIZONTAL, BOXDRAW_UP_LEFT);
    if (Title.empty()) return;
    // The title has a blank on either side, which is why the constructor cuts it to Width -
    // Margin.
    Screen.Fill(Left, Top - 1, Colours::Dialog, Title.size() + Margin);
    Screen.Put(Left + 1, Top - 1, Colours::Dialog, Title);
  }

  // The line is blanked first, since the text may be shorter than the window, and cut so that it
  // cannot run over the frame.
  void PutLine(size_t Line, uint8_t Colour, StringView Text) const {
    Screen.Fill(Left, Top + Line, Colour, Width);
    Screen.Put(Left, Top + Line, Colour, Text.substr(0, Width));
  }

  const size_t Width;
  const size_t Height;
  const size_t Left;
  const size_t Top;

 private:
  // Covers the columns from Left - 2 to Left + Width + 1. With Left 28 and Width 24 these are 26
  // to 53.
  void DrawFrameRow(size_t Row, char16_t First, char16_t Between, char16_t Last) const {
    Screen.Fill(Left - Margin, Row, Colours::Dialog, 1, First);
    Screen.Fill(Left - 1, Row, Colours::Dialog, Width + 2, Between);
    Screen.Fill(Left + Width + 1, Row, Colours::Dialog, 1, Last);
  }

  Canvas& Screen;
  StringView Title;
};

// Lines are counted and taken with the same Width, so that both passes break the text alike. The
// window may be wider than that, and lines beyond its height are dropped.
void DrawMessage(Canvas& Screen, StringView Text) {
  size_t Width = std::min(Text.size(), Screen.Columns() - 4 * Margin);
  Window Frame{Screen, {}, Width, CountWrappedLines(Text, Width)};
  Frame.Clear();
  for (size_t Line = 0; Line < Frame.Height; ++Line) Frame.PutLine(Line, Colours::Dialog, TakeWrappedLine(Text, Width));
}

// Lets the user walk a list, and move the chosen entry if Movable. Yields the index at which Enter was pressed.
Result<std::optional<size_t>> WalkList(Canvas& Screen, StringView Title, std::span<CHOICE> Choices, size_t Chosen,
                                       bool Movable) {
  size_t Widest = 0;
  for (const CHOICE& Choice : Choices) Widest = std::max(Widest, Choice.Name.size());
  Window Frame{Screen, Title, Widest, Choices.size()};
  Screen.PutHints(
      {{Keys::Arrows, Phrases::Move}, {Movable ? Keys::Signs : PHRASE{}, Phrases::Reorder}, AcceptHint, CancelHint});

  for (size_t First = 0;;) {
    // Scrolls just far enough to keep the chosen entry in view. With a height of 5 and entry 7
    // chosen, First must lie from 3 to 7, so 0 becomes 3. It thus stays at or below Choices.size()
    // - Frame.Height, which keeps the loop below inside the list.
    First = std::clamp(First, std::max(Chosen + 1, Frame.Height) - Frame.Height, Chosen);
    Frame.Clear();
    for (size_t Index = First; Index < First + Frame.Height; ++Index)
      Frame.PutLine(Index - First, Index == Chosen ? Colours::DialogChoice : Colours::Dialog, Choices[Index].Name);
    // The column of the right frame line, whose cells the triangles replace where entries lie out
    // of view.
    size_t Edge = Frame.Left + Frame.Width + 1;
    if (First > 0) Screen.Fill(Edge, Frame.Top, Colours::Dialog, 1, GEOMETRICSHAPE_UP_TRIANGLE);
    if (First + Frame.Height < Choices.size())
      Screen.Fill(Edge, Frame.Top + Frame.Height - 1, Colours::Dialog, 1, GEOMETRICSHAPE_DOWN_TRIANGLE);

    EFI_INPUT_KEY Key = TRY(Screen.ShowAndReadKey());
    if (Key.ScanCode == SCAN_ESC) return std::nullopt;
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN) return Chosen;
    // A plus on the first entry wraps round to the largest size_t, and a minus on the last gives
    // Choices.size(), as other keys do. The one comparison below turns all of these away.
    size_t Neighbour = Key.UnicodeChar == u'+' ? Chosen - 1 : Key.UnicodeChar == u'-' ? Chosen + 1 : Choices.size();
    if (Movable && Neighbour < Choices.size()) {
      // This reorders the caller's own array at once, and Escape does not undo it.
      std::swap(Choices[Chosen], Choices[Neighbour]);
      Chosen = Neighbour;
    }
    Chosen = MoveInList(Chosen, Choices.size(), Frame.Height, Key.ScanCode);
  }
}

enum class INPUT_KIND { Text, Password, Number };

// A line of input. Until the first key the old text stands marked, and typing replaces it.
class InputLine {
 public:
  InputLine(INPUT_KIND Kind, LIMITS Limits) : Kind(Kind), Limits(Limits) {}

  // Good for one call per object, as it appends to Text and moves it out at the end.
  Result<std::optional<String>> Ask(Canvas& Screen, StringView Title, StringView Current) {
    TRY(Text.Reserve(MaxLength()));
    TRY(Text.Append(Current));
    Position = Text.size();
    const PHRASE& Wording = Kind == INPUT_KIND::Number ? Phrases::NumberLimits : Phrases::LengthLimits;
    auto Rule = TRY(Format(Wording.Text(), Limits.Minimum, Limits.Maximum));
    // One cell more than the longest input, so that the cursor has a place behind the last
    // character.
    Window Frame{Screen, Title, std::max(MaxLength() + 1, Rule.size()), 2};
    Screen.PutHints({AcceptHint, CancelHint});

    for (bool Refused = false;;) {
      Frame.Clear();
      DrawText(Screen, Frame);
      Frame.PutLine(1, Refused ? Colours::DialogWarning : Colours::Dialog, Rule);
      EFI_INPUT_KEY Key = TRY(Screen.ShowAndReadKey());
      if (Key.ScanCode == SCAN_ESC) return std::nullopt;
      // Enter counts as refused until the limits are checked. If they are not met, the next pass
      // paints the rule as a warning, and the next other key clears it.
      Refused = Key.UnicodeChar == CHAR_CARRIAGE_RETURN;
      if (Refused && IsWithinLimits()) return std::move(Text);
      if (!Refused) TRY(Edit(Key));
    }
  }

 private:
  // The largest 64-bit number, 18446744073709551615, has 20 digits.
  static constexpr size_t MaxDigits = 20;

  size_t MaxLength() const { return Kind == INPUT_KIND::Number ? MaxDigits : Limits.Maximum; }

  // A number is measured by its value, a text by its length. Digits that do not parse are refused
  // like a number out of range.
  bool IsWithinLimits() const {
    Result<uint64_t> Measure = Kind == INPUT_KIND::Number ? ParseUnsigned(Text.View()) : Text.size();
    return Measure && *Measure >= Limits.Minimum && *Measure <= Limits.Maximum;
  }

  void DrawText(Canvas& Screen, const Window& Frame) const {
    // Scrolls long input so that the cursor stays in the window. With Width 24 and Position 30,
    // First is 7 and the cursor stands in the last column.
    size_t First = Position < Frame.Width ? 0 : Position - Frame.Width + 1;
    StringView Visible = Text.View().substr(First, Frame.Width);
    Frame.PutLine(0, Colours::Value, {});
    if (Kind == INPUT_KIND::Password) {
      Screen.Fill(Frame.Left, Frame.Top, Colours::Value, Visible.size(), u'*');
    } else {
      Screen.Put(Frame.Left, Frame.Top, Marked ? Colours::DialogChoice : Colours::Value, Visible);
    }
    Screen.PlaceCursor(Frame.Left + Position - First, Frame.Top);
  }

  Result<> Edit(EFI_INPUT_KEY Key) {
    if (Key.UnicodeChar >= u' ') return Insert(Key.UnicodeChar);
    // A key that types nothing keeps the old text and only takes the mark off, so it can be edited
    // in place.
    Marked = false;
    if (Key.UnicodeChar == CHAR_BACKSPACE && Position > 0) Text.Erase(--Position);
    if (Key.ScanCode == SCAN_DELETE && Position < Text.size()) Text.Erase(Position);
    if (Key.ScanCode == SCAN_LEFT && Position > 0) --Position;
    if (Key.ScanCode == SCAN_RIGHT && Position < Text.size()) ++Position;
    if (Key.ScanCode == SCAN_HOME) Position = 0;
    if (Key.ScanCode == SCAN_END) Position = Text.size();
    return {};
  }

  Result<> Insert(char16_t Character) {
    // Comes before the mark is taken off, so that a stray letter does not wipe the old number.
    if (Kind == INPUT_KIND::Number && !IsDigit(Character)) return {};
    if (std::exchange(Marked, false)) {
      Text.Clear();
      Position = 0;
    }
    // At full length the character is dropped without an error, and Position stays.
    return Text.size() < MaxLength() ? Text.Insert(Position++, Character) : Result<>{};
  }

  INPUT_KIND Kind;
  LIMITS Limits;  // of the number, or of the text's length
  String Text;
  size_t Position = 0;
  bool Marked = true;
};

}  // namespace

Result<> Tell(Canvas& Screen, StringView Text) {
  DrawMessage(Screen, Text);
  Screen.PutHints({{Keys::Any, Phrases::Continue}});
  return Screen.ShowAndReadKey().Status();
}

Result<SAVE_ANSWER> AskWhetherToSave(Canvas& Screen) {
  DrawMessage(Screen, Phrases::SaveQuestion.Text());
  Screen.PutHints({{Keys::Yes, Phrases::Save}, {Keys::No, Phrases::Discard}, CancelHint});
  while (true) {
    EFI_INPUT_KEY Key = TRY(Screen.ShowAndReadKey());
    char16_t Letter = ToUpper(Key.UnicodeChar);
    if (Keys::Yes.Text().contains(Letter) || Keys::Yes.English.contains(Letter)) return SAVE_ANSWER::Save;
    if (Keys::No.Text().contains(Letter)) return SAVE_ANSWER::Discard;
    if (Key.ScanCode == SCAN_ESC) return SAVE_ANSWER::Stay;
  }
}

Result<std::optional<uint64_t>> AskForChoice(Canvas& Screen, StringView Title, std::span<CHOICE> Choices,
                                             uint64_t Current) {
  // If Current is not among the choices, the list starts at its first entry.
  auto Start = std::ranges::find(Choices, Current, &CHOICE::Value);
  auto Index = TRY(WalkList(Screen, Title, Choices, Start == Choices.end() ? 0 : Start - Choices.begin(), false));
  return Index ? std::optional{Choices[*Index].Value} : std::nullopt;
}

// After true the span holds the new order; after false it may have been changed too.
Result<bool> AskForOrder(Canvas& Screen, StringView Title, std::span<CHOICE> Choices) {
  return TRY(WalkList(Screen, Title, Choices, 0, true)).has_value();
}

Result<std::optional<uint64_t>> AskForNumber(Canvas& Screen, StringView Title, uint64_t Current, LIMITS Range) {
  auto Digits = TRY(InputLine{INPUT_KIND::Number, Range}.Ask(Screen, Title, TRY(Format("%u", Current))));
  // The parse cannot fail here, because Ask gives back only text that IsWithinLimits has already
  // parsed.
  return Digits ? std::optional{*ParseUnsigned(Digits->View())} : std::nullopt;
}

Result<std::optional<String>> AskForText(Canvas& Screen, StringView Title, StringView Current, LIMITS Length) {
  return InputLine{INPUT_KIND::Text, Length}.Ask(Screen, Title, Current);
}

Result<std::optional<String>> AskForPassword(Canvas& Screen, StringView Title, LIMITS Length) {
  return InputLine{INPUT_KIND::Password, Length}.Ask(Screen, Title, {});
}

size_t MoveInList(size_t Index, size_t Count, size_t PageSize, uint16_t ScanCode) {
  switch (ScanCode) {
    // Count is added first so that the subtraction cannot wrap: of 5 entries, 0 leads to 4.
    case SCAN_UP: return (Index + Count - 1) % Count;
    case SCAN_DOWN: return (Index + 1) % Count;
    case SCAN_PAGE_UP: return Index - std::min(Index, PageSize);
    case SCAN_PAGE_DOWN: return std::min(Index + PageSize, Count - 1);
    case SCAN_HOME: return 0;
    case SCAN_END: return Count - 1;
    default: return Index;
  }
}
