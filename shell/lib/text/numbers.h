// Numbers as users type them: in decimal, in hex behind "0x", or in bare hex where a digit says so.
#pragma once

#include "platform/base/string.h"

struct NUMBER_FORM {
  bool ForceHex = false;     // "10" is sixteen
  bool StopAtBlank = false;  // a blank ends the number, and leading ones are skipped
  bool TimeNumbers = false;  // IsNumericText passes over ':'
};

constexpr bool IsHexDigitCharacter(char16_t Character) { return HexDigitValue(Character).has_value(); }

// Whether only digits of the base follow an optional '-' and "0x". No digits at all pass too.
bool IsNumericText(StringView Text, NUMBER_FORM Form = {});

// A text that is no decimal number is tried as hex. No number is EFI_INVALID_PARAMETER, and one beyond 64 bits
// EFI_DEVICE_ERROR. A '-' passes but ends the number, so "-5" is 0: a caller that takes signs removes them first.
Result<uint64_t> ConvertTextToNumber(StringView Text, NUMBER_FORM Form = {});

// Where a word such as "face" must not pass for a number: decimal digits, or hex digits behind "0x", and nothing else.
Result<uint64_t> ConvertPlainNumber(StringView Text);

inline bool IsValidNumberText(StringView Text, bool ForceHex = false) {
  return ConvertTextToNumber(Text, {.ForceHex = ForceHex}).has_value();
}

// The number before the first blank; all ones where there is none.
inline size_t GetNumberFromText(StringView Text) {
  return ConvertTextToNumber(Text, {.StopAtBlank = true}).value_or(SIZE_MAX);
}
