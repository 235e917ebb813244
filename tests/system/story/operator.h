// Someone at a machine's terminal, who types the next key only when the screen shows that the last one has worked.
// Whatever does not appear throws, which ends the test and shows the screen.
#pragma once

#include "tests/fixture/process/process.h"

class Operator {
 public:
  explicit Operator(const COMMAND_WORDS& Command) : Terminal(Command) {}

  void Type(std::string_view Keys) { Terminal.Type(Keys); }
  void WaitFor(std::string_view Text);  // on the screen
  std::string Screen() const { return Terminal.Screen().Text(); }
  int Finish() { return Terminal.Finish(); }

  // In a form. A row is named by a part of its prompt.
  void Select(std::string_view Row);
  void Set(std::string_view Row, std::string_view Text);
  void SetSecret(std::string_view Row, std::string_view Text) { AnswerDialog(Row, Text, "(set)"); }
  void Pick(std::string_view Row, int OptionsDown, std::string_view Option);
  void BackTo(std::string_view Row);  // the one that led to this form

  // In the Shell. Each gives what was printed before the next prompt.
  std::string AwaitPrompt();
  std::string Run(std::string_view Line);

 private:
  bool HighlightShows(std::string_view Text) const;
  void AwaitInHighlight(std::string_view Text);
  void AnswerDialog(std::string_view Row, std::string_view Keys, std::string_view NewValue);

  TerminalSession Terminal;
};
