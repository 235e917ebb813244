// The parser that sorts a command's words into options, their values, and positional arguments.
#pragma once

#include "platform/base/string.h"

enum OPTION_KIND : uint32_t {
  OPTION_FLAG,         // takes no value
  OPTION_VALUE,        // takes the next word
  OPTION_PREFIX,       // its value is the rest of its own word, as in "-ahs"
  OPTION_TWO_VALUES,   // takes two words, joined by a blank
  OPTION_VALUE_LIST,   // takes all words up to the next option, joined by blanks
  OPTION_TIME_OFFSET,  // takes the next word, which may look like "-08:00"
};

struct COMMAND_OPTION {
  StringView Option;  // matched in any case
  OPTION_KIND ValueKind = OPTION_FLAG;
};

// One option as it was given.
struct PARAMETER_ENTRY {
  StringView Name;              // as typed
  const COMMAND_OPTION* Row;    // of the table
  std::optional<String> Value;  // none where no value came
};

// A parsed command line. It refers to the words that it was made from, and all its texts are NUL-terminated.
class ParameterPackage {
 public:
  bool IsOptionPresent(StringView Option) const { return Find(Option) != nullptr; }

  // None for an option that is absent or came without a value. Of one that was given twice, the later counts.
  std::optional<StringView> GetOptionValue(StringView Option) const;

  // The command's own name is positional parameter 0, and counts as one.
  std::optional<StringView> GetPositionalParameter(size_t Position) const;
  size_t CountPositionalParameters() const { return Positionals.size(); }

  // The positional parameters behind the command's name.
  std::span<const StringView> Operands() const { return std::span{Positionals}.subspan(Positionals.empty() ? 0 : 1); }

  // In the order of the line.
  std::span<const PARAMETER_ENTRY> Options() const { return Entries; }

  Result<> AddPositional(StringView Word) { return Positionals.Append(Word); }
  Result<> AddOption(PARAMETER_ENTRY Entry) { return Entries.Append(std::move(Entry)); }
  Result<> AddWordToLastOption(StringView Word);

 private:
  const PARAMETER_ENTRY* Find(StringView Option) const;

  Vector<PARAMETER_ENTRY> Entries;
  Vector<StringView> Positionals;
};

// Every table knows "-?" and "-b" without listing them. A word that looks like an option and is none gives
// EFI_VOLUME_CORRUPTED and is named in Problem. A '^' before the '-', '+' or '/' makes such a word positional.
Result<ParameterPackage> ParseParameterVector(std::span<const COMMAND_OPTION> Table,
                                              std::span<const char16_t* const> Words, bool AllowNegativeNumbers,
                                              StringView& Problem);
