// Text: views, a string whose growth can fail, and the small routines that all components share. Text is UCS-2;
// the Ascii forms are for language codes and network payloads.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/vector.h"

using StringView = std::u16string_view;
using AsciiView = std::string_view;

inline constexpr size_t NotFound = StringView::npos;

// Owns its characters and keeps a NUL behind them. A change that fails leaves it as it was. The text that is appended
// or inserted must lie outside the string.
template <class Char>
class BasicString {
 public:
  using ViewType = std::basic_string_view<Char>;

  constexpr BasicString() = default;

  static Result<BasicString> From(ViewType Text);

  // Takes over a terminated text in the pool; null gives the empty string.
  static BasicString Adopt(Char* Block);

  // Gives the text up as a pool block, an empty one too.
  Result<Char*> Release();

  constexpr ViewType View() const { return {CStr(), size()}; }
  constexpr operator ViewType() const { return View(); }
  constexpr const Char* CStr() const { return Units.empty() ? &Terminator : Units.data(); }

  constexpr size_t size() const { return Units.empty() ? 0 : Units.size() - 1; }
  constexpr bool empty() const { return size() == 0; }
  constexpr Char* data() { return Units.data(); }
  constexpr const Char* data() const { return CStr(); }
  constexpr auto* begin(this auto&& Self) { return Self.data(); }
  constexpr auto* end(this auto&& Self) { return Self.data() + Self.size(); }
  constexpr auto& operator[](this auto&& Self, size_t Index) { return Self.data()[Index]; }
  constexpr Char back() const { return View().back(); }

  // In bytes, with the terminator: the size that the firmware asks for.
  constexpr size_t StoredSize() const { return (size() + 1) * sizeof(Char); }

  friend constexpr bool operator==(const BasicString& Left, ViewType Right) { return Left.View() == Right; }
  friend constexpr bool operator==(const BasicString& Left, const BasicString& Right) { return Left == Right.View(); }

  Result<> Reserve(size_t Length) { return Units.Reserve(Length + 1); }
  Result<> Resize(size_t Length, Char Fill = 0);
  Result<> Append(Char Character);
  Result<> Append(ViewType Text) { return Insert(size(), Text); }
  Result<> Insert(size_t Index, Char Character) { return Insert(Index, ViewType{&Character, 1}); }
  Result<> Insert(size_t Index, ViewType Text);
  Result<> Replace(size_t Index, size_t Length, ViewType Text);

  // Length is cut to what there is.
  void Erase(size_t Index, size_t Length = 1);
  void Truncate(size_t Length) { Erase(Length, NotFound); }
  void Clear() { Truncate(0); }

 private:
  static constexpr Char Terminator = 0;

  Vector<Char> Units;  // empty, or the text and its terminator
};

extern template class BasicString<char16_t>;
extern template class BasicString<char>;
using String = BasicString<char16_t>;
using AsciiString = BasicString<char>;

// A view's text with a terminator, for a call to the firmware. A short one needs no allocation.
class TerminatedText {
 public:
  Result<> Assign(StringView Text);
  const char16_t* CStr() const { return Long.empty() ? Short : Long.CStr(); }

 private:
  char16_t Short[64];
  String Long;
};

// A view of a terminated text from another image, where null stands for no text.
constexpr StringView ViewOf(const char16_t* Text) { return Text ? StringView{Text} : StringView{}; }
constexpr AsciiView ViewOf(const char* Text) { return Text ? AsciiView{Text} : AsciiView{}; }

// The text in a field of fixed size: up to its first NUL, or all of it.
constexpr StringView TextInField(std::span<const char16_t> Field) {
  StringView Text{Field.data(), Field.size()};
  return Text.substr(0, Text.find(u'\0'));
}
constexpr AsciiView TextInField(std::span<const char> Field) {
  AsciiView Text{Field.data(), Field.size()};
  return Text.substr(0, Text.find('\0'));
}

// Fills a field with a text and zeros, cutting the text so that a terminator fits. Returns whether all of it did.
bool CopyToField(std::span<char16_t> Field, StringView Text);
bool CopyToField(std::span<char> Field, AsciiView Text);

Result<String> Concatenate(std::initializer_list<StringView> Pieces);

// Each byte as the character of that code, and each character as its low byte.
Result<String> Widen(AsciiView Text);
Result<AsciiString> Narrow(StringView Text);

// Takes the text before the first Separator, and the separator, off the front of Rest.
template <class Char>
constexpr std::basic_string_view<Char> TakeField(std::basic_string_view<Char>& Rest,
                                                 std::type_identity_t<Char> Separator) {
  auto Field = Rest.substr(0, Rest.find(Separator));
  Rest.remove_prefix(Field.size() < Rest.size() ? Field.size() + 1 : Field.size());
  return Field;
}

StringView TrimStart(StringView Text, StringView Unwanted = u" \t");
StringView TrimEnd(StringView Text, StringView Unwanted = u" \t");
StringView Trim(StringView Text, StringView Unwanted = u" \t");

constexpr bool IsDigit(char16_t Character) { return Character >= u'0' && Character <= u'9'; }

// The case routines know A to Z only; names that a user types are compared through the firmware's collation.
template <class Char>
constexpr Char ToUpper(Char Character) {
  return Character >= 'a' && Character <= 'z' ? static_cast<Char>(Character - 'a' + 'A') : Character;
}
template <class Char>
constexpr Char ToLower(Char Character) {
  return Character >= 'A' && Character <= 'Z' ? static_cast<Char>(Character - 'A' + 'a') : Character;
}
bool EqualIgnoringAsciiCase(StringView Left, StringView Right);
bool EqualIgnoringAsciiCase(AsciiView Left, AsciiView Right);

constexpr std::optional<uint8_t> HexDigitValue(char16_t Character) {
  if (IsDigit(Character)) return Character - u'0';
  if (ToUpper(Character) >= u'A' && ToUpper(Character) <= u'F') return ToUpper(Character) - u'A' + 10;
  return std::nullopt;
}

// A text of one or more digits and nothing else. Anything else, or a number beyond 64 bits, is EFI_INVALID_PARAMETER.
Result<uint64_t> ParseUnsigned(StringView Digits, unsigned Base = 10);
Result<uint64_t> ParseUnsigned(AsciiView Digits, unsigned Base = 10);

// Exactly the 36 characters of the registry format, in either case.
Result<EFI_GUID> ParseGuid(StringView Text);
