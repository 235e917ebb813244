// UTF-8 and UTF-16 (RFC 3629 and RFC 2781), and letter case.
#include "firmware/host/text.h"

#include <bit>
#include <cstdint>

namespace {

// The high surrogates fill 0xD800 to 0xDBFF and the low ones follow at once, so IsSurrogate tests
// both as one range of 0x800 units.
constexpr char32_t HighSurrogates = 0xD800;
constexpr char32_t LowSurrogates = 0xDC00;
constexpr char32_t SurrogateCount = 0x400;
constexpr char32_t FirstBeyond16Bits = 0x10000;
constexpr char32_t LastCharacter = 0x10FFFF;

// The least character that takes one, two, three and four bytes.
constexpr char32_t LeastOfLength[] = {0, 0x80, 0x800, 0x10000};

// Two runs of letters in the same order, so a letter changes case by keeping its distance from the
// start of its run.
struct LETTER_RANGE {
  char16_t FirstUpper;
  char16_t FirstLower;
  char16_t Count;
};

// Sorted by FirstUpper, on which the early break in UpperCaseOf relies. Latin-1 takes two ranges
// because U+00D7, the multiplication sign, lies between Ö and Ø, and Greek two because U+03A2 is
// no letter.
constexpr LETTER_RANGE LetterRanges[] = {{u'A', u'a', 26}, {u'À', u'à', 23}, {u'Ø', u'ø', 7}, {u'Α', u'α', 17},
                                         {u'Σ', u'σ', 9},  {u'Ѐ', u'ѐ', 16}, {u'А', u'а', 32}};

// The subtraction is unsigned: a Unit below First wraps to a huge value, so one comparison tests
// both ends.
bool IsAmong(char32_t Unit, char32_t First, char32_t Count) { return Unit - First < Count; }
bool IsSurrogate(char32_t Unit) { return IsAmong(Unit, HighSurrogates, 2 * SurrogateCount); }

// Takes one character off the front of Text, which must not be empty. Bad input costs only its
// lead byte, and decoding starts again at the next: E2 41 42 gives U+FFFD, 'A' and 'B'.
char32_t TakeCharacter(std::string_view& Text) {
  std::string_view Start = Text;
  auto Lead = static_cast<uint8_t>(Text[0]);
  Text.remove_prefix(1);
  // The leading one bits give the length: none for ASCII, three for 0xE2. A single one marks a
  // continuation byte, which cannot start a character.
  size_t Length = std::countl_one(Lead);
  if (Length == 0) return Lead;
  if (Length == 1 || Length > std::size(LeastOfLength) || Length > Start.size()) return ReplacementCharacter;
  // The shift binds first. For E2 82 AC the mask is 0x0F and leaves 2; the next two bytes make
  // that 0x82 and then 0x20AC.
  char32_t Character = Lead & 0x7F >> Length;
  for (char Byte : Start.substr(1, Length - 1)) {
    if ((Byte & 0xC0) != 0x80) return ReplacementCharacter;
    Character = Character << 6 | (Byte & 0x3F);
  }
  // A longer form than needed is refused, such as C0 80 for zero.
  if (Character < LeastOfLength[Length - 1] || Character > LastCharacter || IsSurrogate(Character))
    return ReplacementCharacter;
  Text.remove_prefix(Length - 1);
  return Character;
}

void AppendMultiByte(std::string& Output, char32_t Character) {
  size_t Following = 1;
  while (Following + 1 < std::size(LeastOfLength) && Character >= LeastOfLength[Following + 1]) ++Following;
  // The cast keeps the low byte. For U+20AC, Following is 2: the marker is 0xE0 and the top bits
  // are 2, which gives 0xE2.
  Output += static_cast<char>(0xFF80 >> Following | Character >> 6 * Following);
  while (Following--) Output += static_cast<char>(0x80 | (Character >> 6 * Following & 0x3F));
}

}  // namespace

std::u16string ToUcs2(std::string_view Text) {
  std::u16string Output;
  // Enough for any input, as no byte yields more than one unit: four bytes make at most two.
  Output.reserve(Text.size());
  while (!Text.empty()) {
    char32_t Character = TakeCharacter(Text);
    if (Character >= FirstBeyond16Bits) {
      // U+1F600 becomes D83D DE00. The low half needs no subtraction, since 0x10000 is a multiple
      // of 0x400.
      Output += static_cast<char16_t>(HighSurrogates + (Character - FirstBeyond16Bits) / SurrogateCount);
      Character = LowSurrogates + Character % SurrogateCount;
    }
    Output += static_cast<char16_t>(Character);
  }
  return Output;
}

void AppendUtf8(std::string& Output, std::u16string_view Text) {
  for (size_t Index = 0; Index < Text.size(); ++Index) {
    char32_t Unit = Text[Index];
    // Zero past the end is no low surrogate, so a high one that ends the text becomes U+FFFD.
    char32_t Next = Index + 1 < Text.size() ? Text[Index + 1] : 0;
    if (Unit < LeastOfLength[1]) {
      Output += static_cast<char>(Unit);
    } else if (IsAmong(Unit, HighSurrogates, SurrogateCount) && IsAmong(Next, LowSurrogates, SurrogateCount)) {
      AppendMultiByte(Output, FirstBeyond16Bits + (Unit - HighSurrogates) * SurrogateCount + (Next - LowSurrogates));
      ++Index;
    } else {
      AppendMultiByte(Output, IsSurrogate(Unit) ? ReplacementCharacter : Unit);
    }
  }
}

std::string ToUtf8(std::u16string_view Text) {
  std::string Output;
  AppendUtf8(Output, Text);
  return Output;
}

char16_t UpperCaseOf(char16_t Character) {
  for (auto [Upper, Lower, Count] : LetterRanges) {
    if (Character < Upper) break;
    if (IsAmong(Character, Lower, Count)) return Character - Lower + Upper;
  }
  return Character;
}

char16_t LowerCaseOf(char16_t Character) {
  for (auto [Upper, Lower, Count] : LetterRanges)
    if (IsAmong(Character, Upper, Count)) return Character - Upper + Lower;
  return Character;
}
