// The formatted print. A conversion is %[flags][width][.precision]letter:
//
//   %s %S %a   a text, wide or narrow     %d %u   a number in decimal    %g   a GUID
//   %c         a character                %x      in upper-case hex      %r   a status as words
//   %%         a percent sign             %X %p   the same, zero-filled  %t   a time, "12/31/2026  23:59"
//
// Flags: '-' aligns left, '0' fills with zeros, ',' groups thousands, ' ' leaves a blank for the sign; '*' takes a
// width or precision from the arguments. A precision is a number's least count of digits, and the exact length to
// which a text is cut or padded. A lone "\n" in a format prints CR LF. Any other letter, such as the Shell's colour
// codes, is copied with its '%' and takes no argument.
//
// An argument brings its own size and sign, so 'l' and 'L' change nothing. One that is missing or does not suit its
// conversion prints as "<?>".
#pragma once

#include <array>

#include "platform/base/bytes.h"

// A wide or a narrow text.
struct ANY_TEXT {
  constexpr ANY_TEXT(StringView Text) : Start(Text.data()), Length(Text.size()), Wide(true) {}
  constexpr ANY_TEXT(AsciiView Text) : Start(Text.data()), Length(Text.size()), Wide(false) {}
  constexpr ANY_TEXT(const String& Text) : ANY_TEXT(Text.View()) {}
  constexpr ANY_TEXT(const AsciiString& Text) : ANY_TEXT(Text.View()) {}
  constexpr ANY_TEXT(const char16_t* Text) : ANY_TEXT(StringView{Text ? Text : u"<null string>"}) {}
  constexpr ANY_TEXT(const char* Text) : ANY_TEXT(AsciiView{Text ? Text : "<null string>"}) {}

  char16_t operator[](size_t Index) const {
    return Wide ? static_cast<const char16_t*>(Start)[Index] : static_cast<const uint8_t*>(Start)[Index];
  }

  const void* Start;
  size_t Length : 63;
  size_t Wide : 1;
};

// One argument with its type. It refers to the value that it was made from, and must not outlive it.
struct FORMAT_ARGUMENT {
  enum class KIND : uint8_t { Unsigned, Signed, Text, Guid, Time };

  template <class T>
    requires std::is_integral_v<T>
  constexpr FORMAT_ARGUMENT(T Value)
      : Kind(std::is_signed_v<T> ? KIND::Signed : KIND::Unsigned), Size(sizeof Value), Number(Value) {}
  template <class T>
    requires std::is_enum_v<T>
  constexpr FORMAT_ARGUMENT(T Value) : FORMAT_ARGUMENT(std::to_underlying(Value)) {}
  template <class T>
  constexpr FORMAT_ARGUMENT(BigEndian<T> Value) : FORMAT_ARGUMENT(T{Value}) {}
  template <class T>
    requires(!std::is_convertible_v<T*, const char*> && !std::is_convertible_v<T*, const char16_t*>)
  FORMAT_ARGUMENT(T* Address) : FORMAT_ARGUMENT(reinterpret_cast<uintptr_t>(Address)) {}
  template <class T>
    requires std::is_convertible_v<const T&, ANY_TEXT>
  constexpr FORMAT_ARGUMENT(const T& Value) : Kind(KIND::Text), Text(Value) {}
  constexpr FORMAT_ARGUMENT(const EFI_GUID& Value) : Kind(KIND::Guid), Guid(&Value) {}
  constexpr FORMAT_ARGUMENT(const EFI_TIME& Value) : Kind(KIND::Time), Time(&Value) {}

  KIND Kind;
  uint8_t Size = 0;  // of a number, in bytes
  union {
    uint64_t Number;
    ANY_TEXT Text;
    const EFI_GUID* Guid;
    const EFI_TIME* Time;
  };
};

using FormatArguments = std::span<const FORMAT_ARGUMENT>;

// For a variadic function that hands its arguments on: `FormatList(Pattern, PackArguments(Values...))`.
template <class... Types>
constexpr std::array<FORMAT_ARGUMENT, sizeof...(Types)> PackArguments(const Types&... Values) {
  return {FORMAT_ARGUMENT(Values)...};
}

// The engine. Writes what fits, with a terminator, and returns the length of the whole text.
size_t FormatListInto(std::span<char16_t> Buffer, ANY_TEXT Pattern, FormatArguments Arguments);
Result<> AppendFormatList(String& Text, ANY_TEXT Pattern, FormatArguments Arguments);
Result<String> FormatList(ANY_TEXT Pattern, FormatArguments Arguments);
EFI_STATUS PrintListToConsole(ANY_TEXT Pattern, FormatArguments Arguments);

Result<String> Format(ANY_TEXT Pattern, const auto&... Values) { return FormatList(Pattern, PackArguments(Values...)); }

Result<> AppendFormat(String& Text, ANY_TEXT Pattern, const auto&... Values) {
  return AppendFormatList(Text, Pattern, PackArguments(Values...));
}

Result<AsciiString> FormatAscii(ANY_TEXT Pattern, const auto&... Values) {
  return Narrow(TRY(Format(Pattern, Values...)));
}

// Into a buffer of the caller's, which cannot fail: the text is cut to fit, and terminated.
StringView FormatInto(std::span<char16_t> Buffer, ANY_TEXT Pattern, const auto&... Values) {
  size_t Length = FormatListInto(Buffer, Pattern, PackArguments(Values...));
  return {Buffer.data(), Length < Buffer.size() ? Length : Buffer.size() - 1};
}

// Straight to the system table's ConOut.
EFI_STATUS PrintToConsole(ANY_TEXT Pattern, const auto&... Values) {
  return PrintListToConsole(Pattern, PackArguments(Values...));
}
