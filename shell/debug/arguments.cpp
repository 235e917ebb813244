// Option values and hexadecimal operands.
#include "shell/debug/arguments.h"

#include "shell/debug/set.h"
#include "shell/lib/text/numbers.h"

Result<std::optional<StringView>> ValueOfOption(const ParameterPackage& Arguments, StringView Option) {
  auto Value = Arguments.GetOptionValue(Option);
  if (!Value && Arguments.IsOptionPresent(Option)) return Refuse(Text::MissingFlagValue, Option);
  return Value;
}

std::optional<uint64_t> ConvertHexNumber(StringView Word) {
  auto Number = ConvertTextToNumber(Word, {.ForceHex = true});
  if (!Number || Word.starts_with(u'-') || !IsHexDigitCharacter(Word.back())) return std::nullopt;
  return *Number;
}

Result<uint64_t> ParseHexOperand(StringView Word, uint64_t Lowest, uint64_t Highest) {
  auto Number = ConvertHexNumber(Word);
  if (!Number || *Number < Lowest || *Number > Highest) return Refuse(Text::InvalidArgument, Word);
  return *Number;
}
