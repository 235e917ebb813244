// The form browser draws from top to bottom, and its hints last; so what is seen of a picture vouches for all above it.
#include "tests/system/story/operator.h"

namespace {

constexpr std::string_view DownKey = "\x1B[B";
constexpr int MaxRows = 25;

void Insist(const testing::AssertionResult& Outcome) {
  if (!Outcome) throw std::runtime_error{Outcome.message()};
}

}  // namespace

void Operator::WaitFor(std::string_view Text) { Insist(Terminal.ExpectOnScreen(Text)); }

bool Operator::IsChosen(std::string_view Row) const {
  auto Number = Terminal.Screen().HighlightedRow();
  return Number && Terminal.Screen().Row(*Number).contains(Row);
}

void Operator::Select(std::string_view Row) {
  auto AwaitHighlightOff = [&](std::optional<size_t> Former) {
    auto Highlight = [&] { return Terminal.Screen().HighlightedRow(); };
    Insist(Terminal.Await([&] { return Highlight() && Highlight() != Former; }, Row));
  };
  WaitFor(Row);
  AwaitHighlightOff(std::nullopt);
  for (int Steps = 0; !IsChosen(Row); ++Steps) {
    Insist(testing::AssertionResult{Steps < MaxRows} << '"' << Row << "\" cannot be chosen in:\n" << Screen());
    auto Former = Terminal.Screen().HighlightedRow();
    Type(DownKey);
    AwaitHighlightOff(Former);
  }
  Type("\r");
}

void Operator::AnswerDialog(std::string_view Row, std::string_view Keys) {
  Select(Row);
  WaitFor("Esc Cancel");
  Type(Keys);
  Type("\r");
  WaitFor("Esc Back");
}

void Operator::Set(std::string_view Row, std::string_view Text) { AnswerDialog(Row, Text); }

void Operator::Pick(std::string_view Row, int OptionsDown) {
  std::string Keys;
  for (int Step = 0; Step < OptionsDown; ++Step) Keys += DownKey;
  AnswerDialog(Row, Keys);
}

void Operator::BackTo(std::string_view Row) {
  Type("\x1B");
  Insist(Terminal.Await([&] { return IsChosen(Row); }, Row));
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
