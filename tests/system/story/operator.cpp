// The form browser draws from top to bottom, and its hints last; so what is seen of a picture vouches for all above it.
#include "tests/system/story/operator.h"

namespace {

constexpr std::string_view DownKey = "\x1B[B";
constexpr std::string_view HelpDivider = "│";
constexpr int MaxRows = 25;
constexpr size_t UnwrappedLength = 20;  // so much of a value stands on its first row

}  // namespace

void Operator::WaitFor(std::string_view Text) { Insist(Terminal.ExpectOnScreen(Text)); }

bool Operator::HighlightShows(std::string_view Text) const {
  auto Number = Terminal.HighlightedRow();
  std::string Row = Number ? Terminal.Screen().Row(*Number) : "";
  return Row.substr(0, Row.find(HelpDivider)).contains(Text);
}

void Operator::AwaitInHighlight(std::string_view Text) {
  Insist(Terminal.Await([&] { return HighlightShows(Text); }, Text));
}

// A key that only ticks a box leaves the row as it was drawn, so the row is looked for on the whole screen.
void Operator::Select(std::string_view Row) {
  auto AwaitHighlightOff = [&](std::optional<size_t> Former) {
    auto Highlight = [&] { return Terminal.HighlightedRow(); };
    Insist(Terminal.Await([&] { return Highlight() && Highlight() != Former; }, Row));
  };
  Insist(Terminal.Await([&] { return Terminal.Screen().Shows(Row); }, Row));
  AwaitHighlightOff(std::nullopt);
  for (int Steps = 0; !HighlightShows(Row); ++Steps) {
    Insist(testing::AssertionResult{Steps < MaxRows} << '"' << Row << "\" cannot be chosen in:\n" << Screen());
    auto Former = Terminal.Screen().HighlightedRow();
    Type(DownKey);
    AwaitHighlightOff(Former);
  }
  Type("\r");
}

// A new value may lay the form out anew, and that must not be taken for the next move.
void Operator::AnswerDialog(std::string_view Row, std::string_view Keys, std::string_view NewValue) {
  Select(Row);
  WaitFor("Esc Cancel");
  Type(Keys);
  Type("\r");
  WaitFor("Esc Back");
  AwaitInHighlight(NewValue);
}

void Operator::Set(std::string_view Row, std::string_view Text) {
  AnswerDialog(Row, Text, '[' + std::string{Text.substr(0, UnwrappedLength)});
}

void Operator::Pick(std::string_view Row, int OptionsDown, std::string_view Option) {
  std::string Keys;
  for (int Step = 0; Step < OptionsDown; ++Step) Keys += DownKey;
  AnswerDialog(Row, Keys, Option);
}

void Operator::BackTo(std::string_view Row) {
  Type("\x1B");
  AwaitInHighlight(Row);
}

std::string Operator::AwaitPrompt() {
  Insist(Terminal.Expect("Shell> "));
  return Terminal.Skipped();
}

std::string Operator::Run(std::string_view Line) {
  Type(Line);
  Type("\r");
  Insist(Terminal.Expect("\n"));
  return AwaitPrompt();
}
