// What a screen tells the back end that shows it.
#pragma once

#include <string_view>

#include "platform/uefi/console.h"

struct SCREEN_SIZE {
  size_t Columns;
  size_t Rows;

  bool operator==(const SCREEN_SIZE&) const = default;
};

// A screen's size with its cursor and attribute, as they are before the change that a display is told of.
struct SCREEN_STATE {
  SCREEN_SIZE Size;
  EFI_SIMPLE_TEXT_OUTPUT_MODE Mode;

  size_t Column() const { return Mode.CursorColumn; }
  size_t Row() const { return Mode.CursorRow; }
  bool OnLastRow() const { return Row() + 1 == Size.Rows; }
};

class Display {
 public:
  virtual ~Display() = default;

  // Text at the cursor. It fits the row and holds no control character but the tab, which takes one cell.
  virtual void Write(const SCREEN_STATE& State, std::u16string_view Text) = 0;

  // The cursor goes down a row, or the screen scrolls: for a line feed, or because the row is full.
  virtual void NextRow(const SCREEN_STATE& State, bool RowIsFull) = 0;

  virtual void Clear(const SCREEN_STATE& State) = 0;

  // Hands the buffered output on. While no key is awaited, a display may keep back what can still change.
  virtual void Flush(const SCREEN_STATE& State, bool AwaitingKey) = 0;
};
