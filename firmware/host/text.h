// Between Linux's UTF-8 and the firmware's 16-bit text.
#pragma once

#include <string>
#include <string_view>

// Stands for bytes or units that are no character.
inline constexpr char16_t ReplacementCharacter = 0xFFFD;

// A character beyond 16 bits becomes a pair of surrogates, and such a pair one character again.
std::u16string ToUcs2(std::string_view Text);
std::string ToUtf8(std::u16string_view Text);
void AppendUtf8(std::string& Output, std::u16string_view Text);

// The other case of a letter of Latin-1, Greek or Cyrillic; any other character as it is.
char16_t UpperCaseOf(char16_t Character);
char16_t LowerCaseOf(char16_t Character);
