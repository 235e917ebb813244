// The bars' layouts. They are no messages, as they are drawn after every key, also when memory has run out.
#include "shell/debug/editor/bars.h"

#include <algorithm>

#include "shell/debug/editor/input.h"
#include "shell/lib/hii_package.h"

namespace {

// Draws one-row bars in inverse and reads the user's answers on the last row. A bar is blanked
// first and then filled from the left, each piece starting at the column that the piece before it
// gave back. Both readers take their keys through ReadAnswerCharacter, where Escape becomes
// Cancelled and leaves them at once.
constexpr size_t NameWidth = 20;
// With the three dots this makes the 20 columns of NameWidth, so the details start in the same
// column for long and short names.
constexpr size_t ShortenedNameWidth = 17;
// The hint has 20 characters, so one column stays blank at the right edge.
constexpr size_t HelpHintWidth = 21;

// Gives the column behind the text.
size_t PutOnBar(EditorScreen& Screen, SCREEN_PLACE Place, ANY_TEXT Pattern, const auto&... Values) {
  char16_t Buffer[64];
  return Screen.Put(Place, FormatInto(Buffer, Pattern, Values...), INK::Inverse);
}

// Shows the answer's tail where all of it does not fit, and gives the place behind it.
SCREEN_PLACE RedrawInputBarAnswer(EditorScreen& Screen, StringView Prompt, StringView Answer) {
  const size_t Row = Screen.LastRow();
  Screen.BlankScreenRow(Row, INK::Inverse);
  // Stopping at the last column keeps Room from going below 0. With 80 columns and a prompt of 10,
  // the answer starts in column 11 and has room for 68 characters, so one of 70 loses its first
  // two; column 79 is left for the cursor.
  size_t Column = std::min(Screen.Put({0, Row}, Prompt, INK::Inverse) + 1, Screen.Columns() - 1);
  size_t Room = Screen.Columns() - 1 - Column;
  if (Answer.size() > Room) Answer.remove_prefix(Answer.size() - Room);
  return {Screen.Put({Column, Row}, Answer, INK::Inverse), Row};
}

Result<char16_t> ReadAnswerCharacter() {
  EFI_INPUT_KEY Key = TRY(WaitForEditorKey());
  if (Key.ScanCode == SCAN_ESC) return Cancelled;
  return Key.ScanCode == SCAN_NULL ? Key.UnicodeChar : CHAR_NULL;
}

}  // namespace

void DrawEditorTitleBar(EditorScreen& Screen, StringView Title, StringView Name, StringView Details, bool Modified) {
  Screen.BlankScreenRow(0, INK::Inverse);
  size_t Column = PutOnBar(Screen, {}, u"%s ", Title);
  if (Name.empty()) return;
  // Only the part behind the last backslash is shown, so \docs\a.txt appears as a.txt.
  Name.remove_prefix(Name.rfind(u'\\') + 1);
  Column = Name.size() > NameWidth ? PutOnBar(Screen, {Column, 0}, u"%s...   ", Name.substr(0, ShortenedNameWidth))
                                   : PutOnBar(Screen, {Column, 0}, u"%-*s   ", NameWidth, Name);
  PutOnBar(Screen, {Column, 0}, u"%s%s", Details, Modified ? u"Modified" : u"");
}

void StatusBar::SetText(MESSAGE Message, FormatArguments Arguments) {
  auto Pattern = TextOf(Message);
  // Without the pattern, the fixed sentence takes its place, as it needs no lookup.
  if (!Pattern) return NoteLackOfMemory();
  FormatListInto(Buffer, *Pattern, Arguments);
}

void StatusBar::NoteLackOfMemory() { CopyToField(Buffer, u"Memory allocation was not successful."); }

void StatusBar::RedrawStatusBar(EditorScreen& Screen, std::optional<SCREEN_PLACE> Position, bool InsertMode) const {
  const size_t Row = Screen.LastRow();
  Screen.BlankScreenRow(Row, INK::Inverse);
  size_t Column = Position ? PutOnBar(Screen, {0, Row}, u" %d,%d       ", Position->Row + 1, Position->Column + 1)
                           : PutOnBar(Screen, {0, Row}, u"  ");
  Screen.Put({Column, Row}, Message(), INK::Inverse);
  // Put last, so that a long message is overwritten by the hint and cannot hide it.
  PutOnBar(Screen, {Screen.Columns() - HelpHintWidth, Row}, u"|%s|   Help: Ctrl-E", InsertMode ? u"INS" : u"OVR");
}

Result<String> ReadInputBarAnswer(EditorScreen& Screen, StringView Prompt, size_t MaxLength) {
  String Answer;
  TRY(Answer.Reserve(MaxLength));
  while (true) {
    Screen.Show(RedrawInputBarAnswer(Screen, Prompt, Answer));
    char16_t Character = TRY(ReadAnswerCharacter());
    if (Character == CHAR_CARRIAGE_RETURN || Character == CHAR_LINEFEED) return Answer;
    if (Character == CHAR_BACKSPACE && !Answer.empty()) Answer.Truncate(Answer.size() - 1);
    // A full answer ignores further characters, but Backspace and Enter still work.
    if (IsTypable(Character) && Answer.size() < MaxLength) TRY(Answer.Append(Character));
  }
}

// Letters must be upper-case, as the key is raised before the search. Other keys are passed over,
// and the prompt is drawn just once because the bar does not change while waiting.
Result<char16_t> ReadInputBarChoice(EditorScreen& Screen, StringView Prompt, StringView Letters, SCREEN_PLACE Cursor) {
  RedrawInputBarAnswer(Screen, Prompt, {});
  Screen.Show(Cursor);
  while (true) {
    char16_t Letter = ToUpper(TRY(ReadAnswerCharacter()));
    if (Letters.contains(Letter)) return Letter;
  }
}
