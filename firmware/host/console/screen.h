// The one model of the text screen, and the simple text output protocol over it (UEFI 2.10, 12.4). Tests read it, and
// a Display shows it to a user.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "firmware/host/console/plain_display.h"

struct SCREEN_CELL {
  char16_t Character = u' ';
  uint8_t Attribute = EFI_LIGHTGRAY;

  bool operator==(const SCREEN_CELL&) const = default;
};

struct SCREEN_SETUP {
  std::vector<SCREEN_SIZE> Modes{{80, 25}, {80, 50}, {100, 31}};  // a size of zero stands for an unsupported mode
  size_t FirstMode = 0;
  Display* Shown = nullptr;  // without one, the screen keeps a transcript
};

class Screen : public EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
 public:
  explicit Screen(SCREEN_SETUP Setup = {});
  Screen(const Screen&) = delete;

  // Rows in UTF-8, without trailing blanks. Text has LF between them, and no empty rows at its end.
  std::string Row(size_t Row) const;
  std::string Text() const;
  const SCREEN_CELL& At(size_t Column, size_t Row) const { return Cells.at(IndexOf(Column, Row)); }
  SCREEN_SIZE Size() const { return State.Size; }
  const EFI_SIMPLE_TEXT_OUTPUT_MODE& Mode() const { return State.Mode; }

  // What was written since the last call, as the plain back end prints it.
  std::string TakeTranscript() { return Transcript.Take(); }

  void Flush(bool AwaitingKey) { Shown.Flush(State, AwaitingKey); }

  // Hear of each text that is output, before it is shown; of each colour that is set; and of each mode's size asked.
  std::function<void(std::u16string_view Text, size_t Attribute)> OnText;
  std::function<void(size_t Attribute)> OnAttribute;
  std::function<void()> OnModeAsked;

 private:
  EFI_STATUS Reset(bool ExtendedVerification);
  EFI_STATUS OutputString(const char16_t* Text);
  EFI_STATUS TestString(const char16_t* Text);
  EFI_STATUS QueryMode(size_t Number, size_t* Columns, size_t* Rows);
  EFI_STATUS SizeOfMode(size_t Number, size_t* Columns, size_t* Rows) const;
  EFI_STATUS SetMode(size_t Number);
  EFI_STATUS SetAttribute(size_t Attribute);
  EFI_STATUS ClearScreen();
  EFI_STATUS SetCursorPosition(size_t Column, size_t Row);
  EFI_STATUS EnableCursor(bool Visible);

  void Control(char16_t Character);
  void Put(std::u16string_view Text);
  void NextRow(bool RowIsFull);
  SCREEN_CELL Blank() const { return {u' ', static_cast<uint8_t>(State.Mode.Attribute)}; }
  size_t IndexOf(size_t Column, size_t Row) const {
    return (TopRow + Row) % State.Size.Rows * State.Size.Columns + Column;
  }

  std::vector<SCREEN_SIZE> Modes;
  SCREEN_STATE State;
  std::vector<SCREEN_CELL> Cells;  // a ring of rows, so that scrolling moves none
  size_t TopRow = 0;
  PlainDisplay Transcript;
  Display& Shown;
};
