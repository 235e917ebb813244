// Tests and converts the texts of numbers.
#include "shell/lib/text/numbers.h"

namespace {

// Takes leading zeros off, and the 'x' that may follow them; says whether it did follow.
bool TakeZerosAndHexMark(StringView& Text) {
  bool HadZero = Text.starts_with(u'0');
  Text = TrimStart(Text, u"0");
  bool Marked = HadZero && (Text.starts_with(u'x') || Text.starts_with(u'X'));
  if (Marked) Text.remove_prefix(1);
  return Marked;
}

}  // namespace

bool IsNumericText(StringView Text, NUMBER_FORM Form) {
  if (Text.starts_with(u'-')) Text.remove_prefix(1);
  bool Hex = TakeZerosAndHexMark(Text) || Form.ForceHex;
  for (char16_t Character : Text) {
    if (Form.StopAtBlank && Character == u' ') break;
    if (Form.TimeNumbers && Character == u':') continue;
    if (Hex ? !IsHexDigitCharacter(Character) : !IsDigit(Character)) return false;
  }
  return true;
}

Result<uint64_t> ConvertTextToNumber(StringView Text, NUMBER_FORM Form) {
  Form.TimeNumbers = false;
  if (!IsNumericText(Text, Form)) Form.ForceHex = true;
  if (Form.StopAtBlank) Text = TrimStart(Text, u" ");
  if (Text.empty() || !IsNumericText(Text, Form)) return EFI_INVALID_PARAMETER;

  bool Hex = TakeZerosAndHexMark(Text) || Form.ForceHex;
  if (Hex && Text.starts_with(u' ')) return EFI_INVALID_PARAMETER;
  const uint64_t Base = Hex ? 16 : 10;
  uint64_t Value = 0;
  for (char16_t Character : Text) {
    auto Digit = HexDigitValue(Character);
    if (!Digit) break;
    if (Value > (UINT64_MAX - *Digit) / Base) return EFI_DEVICE_ERROR;
    Value = Value * Base + *Digit;
  }
  return Value;
}

Result<uint64_t> ConvertPlainNumber(StringView Text) {
  StringView Digits = Text;
  return TakeZerosAndHexMark(Digits) ? ParseUnsigned(Digits, 16) : ParseUnsigned(Text);
}
