#include "platform/base/string.h"

#include <algorithm>

template <class Char>
Result<BasicString<Char>> BasicString<Char>::From(ViewType Text) {
  BasicString Copy;
  TRY(Copy.Append(Text));
  return Copy;
}

template <class Char>
BasicString<Char> BasicString<Char>::Adopt(Char* Block) {
  BasicString Owner;
  if (Block) Owner.Units = Vector<Char>::Adopt(Block, ViewType{Block}.size() + 1);
  return Owner;
}

template <class Char>
Result<Char*> BasicString<Char>::Release() {
  if (Units.empty()) TRY(Units.Resize(1));
  return Units.Release();
}

template <class Char>
Result<> BasicString<Char>::Resize(size_t Length, Char Fill) {
  size_t OldLength = size();
  if (Length == NotFound) return EFI_OUT_OF_RESOURCES;
  TRY(Units.Resize(Length + 1));
  if (Length > OldLength) std::fill(data() + OldLength, data() + Length, Fill);
  Units.back() = 0;
  return {};
}

template <class Char>
Result<> BasicString<Char>::Append(Char Character) {
  constexpr size_t FirstRoom = 31;
  if (Units.empty()) {
    TRY(Reserve(FirstRoom));
    TRY(Units.Append(0));
  }
  TRY(Units.Append(0));
  Units[Units.size() - 2] = Character;
  return {};
}

template <class Char>
Result<> BasicString<Char>::Insert(size_t Index, ViewType Text) {
  if (Text.empty()) return {};
  if (Index > size()) __builtin_trap();
  TRY(Reserve(size() + Text.size()));
  if (Units.empty()) TRY(Units.Append(0));
  return Units.InsertAll(Index, Text);
}

template <class Char>
Result<> BasicString<Char>::Replace(size_t Index, size_t Length, ViewType Text) {
  TRY(Insert(Index, Text));
  Erase(Index + Text.size(), Length);
  return {};
}

template <class Char>
void BasicString<Char>::Erase(size_t Index, size_t Length) {
  if (Index < size()) Units.Erase(Index, std::min(Length, size() - Index));
}

template class BasicString<char16_t>;
template class BasicString<char>;

namespace {

template <class Char>
bool FillField(std::span<Char> Field, std::basic_string_view<Char> Text) {
  if (Field.empty()) return false;
  size_t Copied = Text.copy(Field.data(), Field.size() - 1);
  std::ranges::fill(Field.subspan(Copied), Char{});
  return Copied == Text.size();
}

template <class Char>
bool EqualInUpperCase(std::basic_string_view<Char> Left, std::basic_string_view<Char> Right) {
  return std::ranges::equal(Left, Right, {}, ToUpper<Char>, ToUpper<Char>);
}

template <class To, class From>
Result<BasicString<To>> Recode(std::basic_string_view<From> Text) {
  BasicString<To> Recoded;
  TRY(Recoded.Resize(Text.size()));
  std::ranges::transform(Text, Recoded.data(), [](std::make_unsigned_t<From> Unit) { return static_cast<To>(Unit); });
  return Recoded;
}

template <class Char>
Result<uint64_t> ParseDigits(std::basic_string_view<Char> Digits, unsigned Base) {
  if (Digits.empty()) return EFI_INVALID_PARAMETER;
  uint64_t Value = 0;
  for (Char Character : Digits) {
    auto Digit = HexDigitValue(Character);
    if (!Digit || *Digit >= Base || Value > (UINT64_MAX - *Digit) / Base) return EFI_INVALID_PARAMETER;
    Value = Value * Base + *Digit;
  }
  return Value;
}

}  // namespace

bool CopyToField(std::span<char16_t> Field, StringView Text) { return FillField(Field, Text); }
bool CopyToField(std::span<char> Field, AsciiView Text) { return FillField(Field, Text); }

Result<> TerminatedText::Assign(StringView Text) {
  Long.Clear();
  if (Text.size() >= std::size(Short)) return Long.Append(Text);
  Short[Text.copy(Short, Text.size())] = 0;
  return {};
}

Result<String> Concatenate(std::initializer_list<StringView> Pieces) {
  size_t Length = 0;
  for (StringView Piece : Pieces) Length += Piece.size();
  String Whole;
  TRY(Whole.Reserve(Length));
  for (StringView Piece : Pieces) TRY(Whole.Append(Piece));
  return Whole;
}

Result<String> Widen(AsciiView Text) { return Recode<char16_t>(Text); }
Result<AsciiString> Narrow(StringView Text) { return Recode<char>(Text); }

StringView TrimStart(StringView Text, StringView Unwanted) {
  return Text.substr(std::min(Text.find_first_not_of(Unwanted), Text.size()));
}

StringView TrimEnd(StringView Text, StringView Unwanted) { return Text.substr(0, Text.find_last_not_of(Unwanted) + 1); }
StringView Trim(StringView Text, StringView Unwanted) { return TrimEnd(TrimStart(Text, Unwanted), Unwanted); }

bool EqualIgnoringAsciiCase(StringView Left, StringView Right) { return EqualInUpperCase(Left, Right); }
bool EqualIgnoringAsciiCase(AsciiView Left, AsciiView Right) { return EqualInUpperCase(Left, Right); }

Result<uint64_t> ParseUnsigned(StringView Digits, unsigned Base) { return ParseDigits(Digits, Base); }
Result<uint64_t> ParseUnsigned(AsciiView Digits, unsigned Base) { return ParseDigits(Digits, Base); }

Result<EFI_GUID> ParseGuid(StringView Text) {
  if (Text.size() != 36 || Text[8] != u'-' || Text[13] != u'-' || Text[18] != u'-' || Text[23] != u'-')
    return EFI_INVALID_PARAMETER;
  auto Hex = [Text](size_t Start, size_t Digits) { return ParseUnsigned(Text.substr(Start, Digits), 16); };
  EFI_GUID Guid{};
  Guid.Data1 = TRY(Hex(0, 8));
  Guid.Data2 = TRY(Hex(9, 4));
  Guid.Data3 = TRY(Hex(14, 4));
  for (size_t Byte = 0; Byte < sizeof Guid.Data4; ++Byte)
    Guid.Data4[Byte] = TRY(Hex((Byte < 2 ? 19 : 20) + 2 * Byte, 2));
  return Guid;
}
