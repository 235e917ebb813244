// The plain back end: a screen's output as lines of UTF-8, for a pipe, a file or a test. A line is given out when the
// cursor leaves it, so it reads as it last stood however it was edited, and a line that wrapped stays one line.
#pragma once

#include <optional>
#include <string>

#include "firmware/host/console/display.h"

class PlainDisplay : public Display {
 public:
  // Without a descriptor the text is kept for Take.
  explicit PlainDisplay(std::optional<int> Descriptor = {}) : Descriptor(Descriptor) {}

  void Write(const SCREEN_STATE& State, std::u16string_view Text) override;
  void NextRow(const SCREEN_STATE& State, bool RowIsFull) override;
  void Clear(const SCREEN_STATE& State) override;
  void Flush(const SCREEN_STATE& State, bool AwaitingKey) override;

  // All that was not yet given out, with the unfinished line.
  std::string Take();

 private:
  void GiveOutLine();
  void EndLine();
  void Send();

  std::optional<int> Descriptor;
  std::string Output;

  // Rows and cells are counted from the first that the screen ever had, so that scrolling does not change them.
  size_t ScrolledRows = 0;
  size_t LineStart = 0;  // the cell of Line's first character
  std::u16string Line;
  std::u16string GivenOut;  // Line as it stood when it last had to be shown unfinished
};
