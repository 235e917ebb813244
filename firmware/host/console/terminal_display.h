// The terminal back end: a screen's output as UTF-8 and ECMA-48 control sequences. Rows scroll as the terminal's own
// do, so that they reach its scroll-back.
#pragma once

#include <optional>
#include <string>

#include "firmware/host/console/display.h"

class TerminalDisplay : public Display {
 public:
  // Undoes all that a display may have changed in a terminal: the scrolling region, the colours and the cursor.
  static constexpr std::string_view ResetSequence =
      "\x1B"
      "7\x1B[r\x1B"
      "8\x1B[0m\x1B[?25h";

  TerminalDisplay(int Descriptor, SCREEN_SIZE Window) : Descriptor(Descriptor), Window(Window) {}
  ~TerminalDisplay() override;

  void Write(const SCREEN_STATE& State, std::u16string_view Text) override;
  void NextRow(const SCREEN_STATE& State, bool RowIsFull) override;
  void Clear(const SCREEN_STATE& State) override;
  void Flush(const SCREEN_STATE& State, bool AwaitingKey) override;

 private:
  void Prepare(const SCREEN_STATE& State);
  void MoveTo(size_t Column, size_t Row);
  void UseAttribute(size_t Wanted);
  void ShowCursor(bool Visible);
  void Send();

  int Descriptor;
  SCREEN_SIZE Window;
  std::string Output;

  // What the terminal is known to be at.
  bool Cleared = false;
  std::optional<size_t> CursorColumn;
  size_t CursorRow = 0;
  size_t Attribute = EFI_LIGHTGRAY;
  bool CursorVisible = true;
};
