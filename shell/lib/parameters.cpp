// The parameter parser, and the questions that a parsed line answers.
#include "shell/lib/parameters.h"

#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"

namespace {

// Unlike a table's options, these are matched in their own case only.
constexpr COMMAND_OPTION CommonOptions[] = {{u"-?"}, {u"-b"}};

bool StartsLikeOption(StringView Word) {
  return Word.starts_with(u'-') || Word.starts_with(u'+') || Word.starts_with(u'/');
}

bool IsOptionLikeWord(StringView Word, bool AllowNegativeNumbers, bool TimeNumbers) {
  if (!StartsLikeOption(Word)) return false;
  return !AllowNegativeNumbers || Word[0] == u'/' || !IsNumericText(Word.substr(1), {.TimeNumbers = TimeNumbers});
}

const COMMAND_OPTION* MatchOption(std::span<const COMMAND_OPTION> Table, StringView Word) {
  for (auto& Row : CommonOptions)
    if (Word == Row.Option) return &Row;
  for (auto& Row : Table)
    if (IsSameTextIgnoringCase(Row.ValueKind == OPTION_PREFIX ? Word.substr(0, Row.Option.size()) : Word, Row.Option))
      return &Row;
  return nullptr;
}

size_t CountValueWords(OPTION_KIND Kind) {
  switch (Kind) {
    case OPTION_FLAG:
    case OPTION_PREFIX: return 0;
    case OPTION_VALUE:
    case OPTION_TIME_OFFSET: return 1;
    case OPTION_TWO_VALUES: return 2;
    case OPTION_VALUE_LIST: return SIZE_MAX;
  }
  return 0;
}

}  // namespace

std::optional<StringView> ParameterPackage::GetOptionValue(StringView Option) const {
  const PARAMETER_ENTRY* Entry = Find(Option);
  if (!Entry || !Entry->Value) return std::nullopt;
  return Entry->Value->View();
}

std::optional<StringView> ParameterPackage::GetPositionalParameter(size_t Position) const {
  if (Position >= Positionals.size()) return std::nullopt;
  return Positionals[Position];
}

Result<> ParameterPackage::AddWordToLastOption(StringView Word) {
  auto& Value = Entries.back().Value;
  Value = TRY(Value ? Concatenate({*Value, u" ", Word}) : String::From(Word));
  return {};
}

const PARAMETER_ENTRY* ParameterPackage::Find(StringView Option) const {
  for (size_t Index = Entries.size(); Index-- > 0;)
    if (EqualIgnoringAsciiCase(Entries[Index].Row->Option, Option)) return &Entries[Index];
  return nullptr;
}

Result<ParameterPackage> ParseParameterVector(std::span<const COMMAND_OPTION> Table,
                                              std::span<const char16_t* const> Words, bool AllowNegativeNumbers,
                                              StringView& Problem) {
  ParameterPackage Package;
  size_t ValuesExpected = 0;
  bool TimeExpected = false;
  for (const char16_t* Argument : Words) {
    if (!Argument) continue;
    StringView Word = Argument;
    if (const COMMAND_OPTION* Row = MatchOption(Table, Word)) {
      TRY(Package.AddOption({Word, Row}));
      if (Row->ValueKind == OPTION_PREFIX) TRY(Package.AddWordToLastOption(Word.substr(Row->Option.size())));
      ValuesExpected = CountValueWords(Row->ValueKind);
      TimeExpected = Row->ValueKind == OPTION_TIME_OFFSET;
    } else if (ValuesExpected > 0 && !IsOptionLikeWord(Word, AllowNegativeNumbers, TimeExpected)) {
      TRY(Package.AddWordToLastOption(Word));
      --ValuesExpected;
    } else if (IsOptionLikeWord(Word, AllowNegativeNumbers, /*TimeNumbers=*/false)) {
      Problem = Word;
      return EFI_VOLUME_CORRUPTED;
    } else {
      bool Escaped = Word.starts_with(u'^') && StartsLikeOption(Word.substr(1));
      TRY(Package.AddPositional(Word.substr(Escaped ? 1 : 0)));
    }
  }
  return Package;
}
