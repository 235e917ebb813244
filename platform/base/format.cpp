#include "platform/base/format.h"

#include <algorithm>

#include "platform/base/firmware.h"
#include "platform/uefi/console.h"

namespace {

using KIND = FORMAT_ARGUMENT::KIND;

// Most texts are short: they are formatted once, on the stack.
constexpr size_t ShortText = 256;

// By status number, each ended by a ';'.
constexpr AsciiView WarningNames =
    "Success;Warning Unknown Glyph;Warning Delete Failure;Warning Write Failure;Warning Buffer Too Small;"
    "Warning Stale Data;Warning File System;Warning Reset Required;";
constexpr AsciiView ErrorNames =
    ";Load Error;Invalid Parameter;Unsupported;Bad Buffer Size;Buffer Too Small;Not Ready;Device Error;"
    "Write Protected;Out of Resources;Volume Corrupt;Volume Full;No Media;Media Changed;Not Found;Access Denied;"
    "No Response;No Mapping;Timeout;Not Started;Already Started;Aborted;ICMP Error;TFTP Error;Protocol Error;"
    "Incompatible Version;Security Violation;CRC Error;End of Media;;;End of File;Invalid Language;Compromised Data;"
    "IP Address Conflict;HTTP Error;";

AsciiView NameOfStatus(uint64_t Status) {
  AsciiView Names = Status & EFI_ERROR_BIT ? ErrorNames : WarningNames;
  for (uint64_t Skipped = Status & ~EFI_ERROR_BIT; Skipped && !Names.empty(); --Skipped) TakeField(Names, ';');
  return TakeField(Names, ';');
}

struct CONVERSION {
  bool AlignLeft = false;
  bool FillWithZeros = false;
  bool GroupThousands = false;
  bool BlankForSign = false;
  size_t Width = 0;
  std::optional<size_t> Precision;
  char16_t Letter = 0;
};

class Formatter {
 public:
  Formatter(std::span<char16_t> Buffer, ANY_TEXT Pattern, FormatArguments Arguments)
      : Buffer(Buffer), Pattern(Pattern), Arguments(Arguments) {}

  size_t Run() {
    while (Position < Pattern.Length) {
      char16_t Character = Pattern[Position++];
      if (Character == u'%') {
        Convert();
        continue;
      }
      if (Character == u'\n' && (Position < 2 || Pattern[Position - 2] != u'\r')) Put(u'\r');
      Put(Character);
    }
    if (!Buffer.empty()) Buffer[std::min(Length, Buffer.size() - 1)] = 0;
    return Length;
  }

 private:
  // No screen or file wants a wider field, and a width may come from outside.
  static constexpr size_t MaxWidth = 0xFFFF;

  void Put(char16_t Character) {
    if (Length < Buffer.size()) Buffer[Length] = Character;
    ++Length;
  }

  void Fill(char16_t Character, size_t Width, size_t Used) {
    for (; Used < Width; ++Used) Put(Character);
  }

  const FORMAT_ARGUMENT* NextArgument() { return Used < Arguments.size() ? &Arguments[Used++] : nullptr; }

  static bool IsNumber(const FORMAT_ARGUMENT* Argument) { return Argument && Argument->Kind <= KIND::Signed; }

  CONVERSION ParseConversion() {
    CONVERSION Conversion;
    while (Position < Pattern.Length) {
      char16_t Character = Pattern[Position++];
      size_t& Count = Conversion.Precision ? *Conversion.Precision : Conversion.Width;
      if (Character == u'0' && Count == 0 && !Conversion.Precision) {
        Conversion.FillWithZeros = true;
      } else if (IsDigit(Character)) {
        Count = std::min(Count * 10 + (Character - u'0'), MaxWidth);
      } else if (Character == u'*') {
        auto* Given = NextArgument();
        Count = IsNumber(Given) ? std::clamp<int64_t>(Given->Number, 0, MaxWidth) : 0;
      } else if (Character == u'.') {
        Conversion.Precision = 0;
      } else if (Character == u'-') {
        Conversion.AlignLeft = true;
      } else if (Character == u',') {
        Conversion.GroupThousands = true;
      } else if (Character == u' ') {
        Conversion.BlankForSign = true;
      } else if (Character != u'l' && Character != u'L') {
        Conversion.Letter = Character;
        break;
      }
    }
    return Conversion;
  }

  void Convert() {
    size_t Start = Position;
    CONVERSION Conversion = ParseConversion();
    if (StringView{u"sSacduxXpgrt"}.contains(Conversion.Letter)) {
      if (!PutArgument(Conversion, NextArgument())) PutText(Conversion, "<?>");
      return;
    }
    Put(u'%');
    if (Conversion.Letter != u'%' || Position != Start + 1) Position = Start;
  }

  bool PutArgument(const CONVERSION& Conversion, const FORMAT_ARGUMENT* Argument) {
    if (!Argument) return false;
    std::array<char16_t, 40> Scratch;
    switch (Conversion.Letter) {
      case u's':
      case u'S':
      case u'a':
        if (Argument->Kind != KIND::Text) return false;
        PutText(Conversion, Argument->Text);
        return true;
      case u'g': {
        if (Argument->Kind != KIND::Guid) return false;
        EFI_GUID Guid;  // copied, as it may be a member of a packed record
        CopyBytes(WritableBytesOf(Guid), BytesAt(Argument->Guid, sizeof Guid));
        auto Tail = std::byteswap(std::bit_cast<uint64_t>(Guid.Data4));
        PutText(Conversion, FormatInto(Scratch, "%08x-%04x-%04x-%04x-%012x", Guid.Data1, Guid.Data2, Guid.Data3,
                                       Tail >> 48, Tail << 16 >> 16));
        return true;
      }
      case u't': {
        if (Argument->Kind != KIND::Time) return false;
        const EFI_TIME& Time = *Argument->Time;
        PutText(Conversion, FormatInto(Scratch, "%02d/%02d/%04d  %02d:%02d", Time.Month, Time.Day, Time.Year, Time.Hour,
                                       Time.Minute));
        return true;
      }
    }
    if (!IsNumber(Argument)) return false;
    if (Conversion.Letter == u'c') {
      auto Character = static_cast<char16_t>(Argument->Size == 1 ? Argument->Number & 0xFF : Argument->Number);
      PutText(Conversion, StringView{&Character, Character != 0});
    } else if (Conversion.Letter == u'r') {
      AsciiView Name = NameOfStatus(Argument->Number);
      PutText(Conversion, Name.empty() ? ANY_TEXT{FormatInto(Scratch, "%08X", Argument->Number)} : ANY_TEXT{Name});
    } else {
      PutNumber(Conversion, *Argument);
    }
    return true;
  }

  void PutText(const CONVERSION& Conversion, ANY_TEXT Text) {
    size_t Shown = Conversion.Precision.value_or(size_t{Text.Length});
    if (!Conversion.AlignLeft) Fill(u' ', Conversion.Width, Shown);
    for (size_t Index = 0; Index < Shown; ++Index) Put(Index < Text.Length ? Text[Index] : u' ');
    if (Conversion.AlignLeft) Fill(u' ', Conversion.Width, Shown);
  }

  void PutNumber(const CONVERSION& Conversion, const FORMAT_ARGUMENT& Argument) {
    bool Decimal = Conversion.Letter == u'd' || Conversion.Letter == u'u';
    bool Grouped = Decimal && Conversion.GroupThousands;
    bool Negative = Conversion.Letter == u'd' && Argument.Kind == KIND::Signed && int64_t(Argument.Number) < 0;
    uint64_t Value = Negative ? -Argument.Number : Argument.Number & (UINT64_MAX >> (64 - 8 * Argument.Size));

    std::array<char, 32> Reversed;
    size_t Count = 0;
    do {
      if (Grouped && Count % 4 == 3) Reversed[Count++] = ',';
      Reversed[Count++] = "0123456789ABCDEF"[Decimal ? Value % 10 : Value % 16];
      Value = Decimal ? Value / 10 : Value / 16;
    } while (Value);

    char16_t Sign = Negative ? u'-' : Decimal && Conversion.BlankForSign ? u' ' : 0;
    size_t SignLength = Sign != 0;
    size_t Digits = std::max(Count, Conversion.Precision.value_or(0));
    bool Zeros = Conversion.FillWithZeros || Conversion.Letter == u'X' || Conversion.Letter == u'p';
    if (Zeros && !Grouped && !Conversion.AlignLeft && !Conversion.Precision && Conversion.Width > Digits + SignLength)
      Digits = Conversion.Width - SignLength;

    if (!Conversion.AlignLeft) Fill(u' ', Conversion.Width, Digits + SignLength);
    if (Sign) Put(Sign);
    Fill(u'0', Digits, Count);
    while (Count) Put(Reversed[--Count]);
    if (Conversion.AlignLeft) Fill(u' ', Conversion.Width, Digits + SignLength);
  }

  std::span<char16_t> Buffer;
  ANY_TEXT Pattern;
  FormatArguments Arguments;
  size_t Length = 0;    // of the output so far, stored or not
  size_t Position = 0;  // in the pattern
  size_t Used = 0;      // arguments
};

}  // namespace

size_t FormatListInto(std::span<char16_t> Buffer, ANY_TEXT Pattern, FormatArguments Arguments) {
  return Formatter{Buffer, Pattern, Arguments}.Run();
}

Result<String> FormatList(ANY_TEXT Pattern, FormatArguments Arguments) {
  std::array<char16_t, ShortText> Scratch;
  size_t Length = FormatListInto(Scratch, Pattern, Arguments);
  if (Length < ShortText) return String::From({Scratch.data(), Length});
  String Text;
  TRY(Text.Resize(Length));
  FormatListInto({Text.data(), Length + 1}, Pattern, Arguments);
  return Text;
}

Result<> AppendFormatList(String& Text, ANY_TEXT Pattern, FormatArguments Arguments) {
  std::array<char16_t, ShortText> Scratch;
  size_t Length = FormatListInto(Scratch, Pattern, Arguments);
  if (Length < ShortText) return Text.Append({Scratch.data(), Length});
  return Text.Append(TRY(FormatList(Pattern, Arguments)));
}

EFI_STATUS PrintListToConsole(ANY_TEXT Pattern, FormatArguments Arguments) {
  auto* Console = SystemTable->ConOut;
  std::array<char16_t, ShortText> Scratch;
  if (FormatListInto(Scratch, Pattern, Arguments) < ShortText) return Console->OutputString(Console, Scratch.data());
  return Console->OutputString(Console, TRY(FormatList(Pattern, Arguments)).CStr());
}
