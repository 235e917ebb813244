// The browser's picture of the screen. Only the cells that differ from what the console shows are sent to it, and
// nothing is ever cleared first, so that a serial terminal does not flicker.
#pragma once

#include "firmware/services/hii/browser/phrases.h"
#include "platform/uefi/console.h"

namespace Colours {
inline constexpr uint8_t Plain = EFI_LIGHTGRAY;
inline constexpr uint8_t Title = EFI_WHITE | EFI_BACKGROUND_BLUE;
inline constexpr uint8_t Banner = EFI_LIGHTGRAY | EFI_BACKGROUND_BLUE;
inline constexpr uint8_t Rule = EFI_CYAN;
inline constexpr uint8_t Subtitle = EFI_LIGHTCYAN;
inline constexpr uint8_t Value = EFI_WHITE;
inline constexpr uint8_t Key = EFI_YELLOW;
inline constexpr uint8_t ChosenPrompt = EFI_BLACK | EFI_BACKGROUND_LIGHTGRAY;
inline constexpr uint8_t ChosenValue = EFI_BLUE | EFI_BACKGROUND_LIGHTGRAY;
inline constexpr uint8_t Dialog = EFI_WHITE | EFI_BACKGROUND_BLUE;
inline constexpr uint8_t DialogChoice = EFI_BLACK | EFI_BACKGROUND_CYAN;
inline constexpr uint8_t DialogWarning = EFI_YELLOW | EFI_BACKGROUND_RED;
}  // namespace Colours

struct KEY_HINT {
  PHRASE Key;
  PHRASE Meaning;
};

class Canvas {
 public:
  Canvas();

  // Starts a blank picture of the console's present size.
  Result<> Begin();

  size_t Columns() const { return Width; }
  size_t Rows() const { return Height; }

  // What lies outside the screen is dropped.
  void Put(size_t Column, size_t Row, uint8_t Colour, StringView Text);
  void Fill(size_t Column, size_t Row, uint8_t Colour, size_t Count, char16_t Character = u' ');
  void PutCentred(size_t Row, uint8_t Colour, StringView Text);

  // On the last row. A hint without a key is left out.
  void PutHints(std::initializer_list<KEY_HINT> Hints);

  // For the next Show only.
  void PlaceCursor(size_t Column, size_t Row) { Cursor = {Column, Row}; }

  void Show();
  Result<EFI_INPUT_KEY> ShowAndReadKey();

  // Gives the console back with the attribute and cursor that it had. Whoever gets it may write anywhere.
  void Lend();

 private:
  struct CELL {
    char16_t Character;
    uint8_t Colour;

    bool operator==(const CELL&) const = default;
  };

  struct POSITION {
    size_t Column;
    size_t Row;
  };

  void ShowRow(size_t Row);

  EFI_SIMPLE_TEXT_OUTPUT_MODE Found;
  size_t Width = 0;
  size_t Height = 0;
  Vector<CELL> Picture;
  Vector<CELL> Shown;  // with a NUL where it is not known
  std::optional<POSITION> Cursor;
};

// Takes the next line off a text: up to a line end, or else as much as fits, in whole words if it can.
StringView TakeWrappedLine(StringView& Rest, size_t Width);
size_t CountWrappedLines(StringView Text, size_t Width);
