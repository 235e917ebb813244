// A framed box of text lines in the middle of the console.
#pragma once

#include "platform/base/string.h"
#include "platform/uefi/console.h"

// Markers in a text, which take no column: the characters behind them take one column each, or two.
inline constexpr char16_t NarrowMarker = 0xFFF0;
inline constexpr char16_t WideMarker = 0xFFF1;

// In screen columns.
size_t MeasureDisplayWidth(StringView Text);

// Draws the box in light grey on blue, and leaves the cursor and the attribute as they were.
void DrawMessageBox(std::initializer_list<StringView> Lines);

// Draws the box and waits for a key. There is none if the console's input keeps failing.
std::optional<EFI_INPUT_KEY> ShowMessageBox(std::initializer_list<StringView> Lines);
