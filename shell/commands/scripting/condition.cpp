// A condition is a chain of fragments, joined by "and" and "or"; a fragment is a function's test or a comparison.
#include "shell/commands/scripting/condition.h"

#include <algorithm>

#include "shell/commands/scripting/blocks.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"

namespace {

struct COMPARISON_FLAGS {
  bool IgnoreCase = false;
  bool AsText = false;
};

EFI_STATUS RefuseSyntax(MESSAGE Message, StringView Word) {
  PrintHiiMessage(Message, Word);
  return EFI_INVALID_PARAMETER;
}

std::optional<uint64_t> ReadSignedNumber(StringView Text) {
  bool Negative = Text.starts_with(u'-');
  auto Magnitude = ConvertPlainNumber(Text.substr(Negative));
  if (!Magnitude) return std::nullopt;
  return Negative ? -*Magnitude : *Magnitude;
}

// Takes a function's name off a word that is that name alone, or that name and a parenthesis.
bool ConsumeKeyword(StringView& Word, StringView Name) {
  if (!StartsWithIgnoringCase(Word, Name)) return false;
  StringView Rest = TrimStart(Word.substr(Name.size()), u" ");
  if (!Rest.empty() && !Rest.starts_with(u'(')) return false;
  Word = Rest;
  return true;
}

// A file that cannot be reached counts as missing, but a search that memory cut short says nothing.
Result<bool> WasFound(EFI_STATUS Status) {
  if (Status == EFI_OUT_OF_RESOURCES) return Status;
  return Status == EFI_SUCCESS;
}

Result<bool> IsInteger(StringView Text) { return ReadSignedNumber(Text).has_value(); }

Result<bool> Exists(StringView Pattern) { return WasFound(CheckFileExists(Pattern).Status()); }

Result<bool> IsAvailable(StringView Name) {
  return TRY(WasFound(CheckPathIsFile(Name).Status())) || TRY(WasFound(FindFileInSearchPath(Name).Status()));
}

Result<bool> HasProfile(StringView Name) {
  auto* Profiles = FindShellVariable(u"profiles");
  return Profiles && Profiles->Value.View().contains(TRY(Concatenate({u";", Name, u";"})).View());
}

struct TEST_FUNCTION {
  StringView Name;
  Result<bool> (*Test)(StringView Argument);
  StringView NameInMessages = Name;
  bool TakesNextWord = false;  // in place of an argument in parentheses
};

constexpr TEST_FUNCTION TestFunctions[] = {
    {u"isint", IsInteger},
    {u"exists", Exists, u"exist(s)", true},
    {u"exist", Exists, u"exist(s)", true},
    {u"available", IsAvailable},
    {u"profile", HasProfile},
};

Result<bool> CallTestFunction(const TEST_FUNCTION& Function, StringView AfterName, WordList Following) {
  StringView Argument;
  if (AfterName.ends_with(u')')) {
    Argument = AfterName.substr(1, AfterName.size() - 2);
  } else if (Function.TakesNextWord && AfterName.empty() && Following.size() == 1) {
    Argument = Following[0];
  } else {
    return RefuseSyntax(Text::MalformedTest, Function.NameInMessages);
  }
  // A script's missing parameter is an empty word, which must not pass for the current directory.
  return !Argument.empty() && TRY(Function.Test(Argument));
}

// The three classes of errors differ only in bits that "lasterror" does not keep.
constexpr StringView ErrorFunctions[] = {u"efierror", u"pierror", u"oemerror"};

// One side of a comparison: a word, or the text that "lasterror" holds after the error which the word names.
class Operand {
 public:
  Result<> Read(StringView Typed) {
    Word = Typed;
    for (StringView Name : ErrorFunctions)
      if (ConsumeKeyword(Typed, Name)) return ReadErrorCode(Name, Typed);
    return {};
  }

  StringView View() const { return Word; }
  bool IsErrorCode() const { return Word.data() == ErrorText.data(); }

 private:
  Result<> ReadErrorCode(StringView Name, StringView Parentheses) {
    size_t Closing = Parentheses.find(u')');
    auto Code = Closing == NotFound ? std::nullopt : ReadSignedNumber(TrimStart(Parentheses.substr(1, Closing - 1)));
    if (!Code) return RefuseSyntax(Text::MalformedTest, Name);
    Word = FormatInto(ErrorText, "0x%x", static_cast<uint32_t>(*Code));
    return {};
  }

  StringView Word;
  std::array<char16_t, sizeof "0xFFFFFFFF"> ErrorText;
};

enum ORDER : uint8_t { Less = 1, Equal = 2, Greater = 4 };

struct OPERATOR {
  StringView Word;
  uint8_t HoldsFor;  // ORDER bits
  bool Unsigned = false;
};

constexpr OPERATOR Operators[] = {
    {u"gt", Greater},
    {u"lt", Less},
    {u"eq", Equal},
    {u"ne", Less | Greater},
    {u"ge", Greater | Equal},
    {u"le", Less | Equal},
    {u"==", Equal},
    {u"ugt", Greater, true},
    {u"ult", Less, true},
    {u"uge", Greater | Equal, true},
    {u"ule", Less | Equal, true},
};

Result<OPERATOR> FindOperator(StringView Word) {
  for (const OPERATOR& Operator : Operators)
    if (StartsWithIgnoringCase(Word, Operator.Word)) return Operator;
  return RefuseSyntax(Text::UnknownOperator, Word);
}

ORDER OrderOf(auto Left, auto Right) { return Left == Right ? Equal : Left < Right ? Less : Greater; }

ORDER CompareOperands(StringView Left, StringView Right, bool Unsigned, COMPARISON_FLAGS Flags) {
  auto LeftNumber = ReadSignedNumber(Left);
  auto RightNumber = ReadSignedNumber(Right);
  if (Flags.AsText || !LeftNumber || !RightNumber)
    return OrderOf(Flags.IgnoreCase ? CompareStringsIgnoringCase(Left, Right) : Left.compare(Right), 0);
  if (Unsigned) return OrderOf(*LeftNumber, *RightNumber);
  return OrderOf(static_cast<int64_t>(*LeftNumber), static_cast<int64_t>(*RightNumber));
}

Result<bool> EvaluateComparison(WordList Words, COMPARISON_FLAGS Flags) {
  if (Words.size() < 3) return RefuseSyntax(Text::MalformedTest, Words[0]);
  Operand Left, Right;
  TRY(Left.Read(Words[0]));
  if (Words.size() > 3 && !Left.IsErrorCode()) return RefuseSyntax(Text::ComparisonTooLong, Words[2]);
  OPERATOR Operator = TRY(FindOperator(Words[1]));
  TRY(Right.Read(Words[2]));
  return (CompareOperands(Left.View(), Right.View(), Operator.Unsigned, Flags) & Operator.HoldsFor) != 0;
}

Result<bool> EvaluateTest(WordList Words, COMPARISON_FLAGS Flags) {
  for (const TEST_FUNCTION& Function : TestFunctions)
    if (StringView Word = Words[0]; ConsumeKeyword(Word, Function.Name))
      return CallTestFunction(Function, Word, Words.subspan(1));
  return EvaluateComparison(Words, Flags);
}

Result<bool> EvaluateFragment(WordList Words, StringView Terminator, COMPARISON_FLAGS Flags) {
  bool Inverted = !Words.empty() && IsSameTextIgnoringCase(Words[0], u"not");
  Words = Words.subspan(Inverted);
  if (Words.empty()) return RefuseSyntax(Text::MalformedTest, Terminator);
  return TRY(EvaluateTest(Words, Flags)) != Inverted;
}

COMPARISON_FLAGS TakeFlags(WordList& Words) {
  constexpr size_t PlacesForFlags = 3;
  COMPARISON_FLAGS Flags;
  for (StringView Word : Words.first(std::min(Words.size(), PlacesForFlags))) {
    Flags.IgnoreCase |= IsSameTextIgnoringCase(Word, u"/i");
    Flags.AsText |= IsSameTextIgnoringCase(Word, u"/s");
  }
  Words = Words.subspan(Flags.IgnoreCase + Flags.AsText);
  return Flags;
}

bool IsOr(StringView Word) { return IsSameTextIgnoringCase(Word, u"or"); }
bool IsAnd(StringView Word) { return IsSameTextIgnoringCase(Word, u"and"); }
bool IsThen(StringView Word) { return IsSameTextIgnoringCase(Word, u"then"); }
bool IsTerminator(StringView Word) { return IsOr(Word) || IsAnd(Word) || IsThen(Word); }

}  // namespace

// Strictly from left to right. A fragment that does not decide the whole line leaves the decision to those behind it.
Result<bool> EvaluateCondition(WordList Words) {
  COMPARISON_FLAGS Flags = TakeFlags(Words);
  bool Holds = false;
  while (Words.empty() || !IsThen(Words[0])) {
    size_t Length = std::ranges::find_if(Words, IsTerminator) - Words.begin();
    if (Length == Words.size()) return FailUnmatched(SHELL_INVALID_PARAMETER, u"Then", u"If");
    StringView Terminator = Words[Length];
    Holds = TRY(EvaluateFragment(Words.first(Length), Terminator, Flags));
    if (Holds ? IsOr(Terminator) : IsAnd(Terminator)) return Holds;
    Words = Words.subspan(IsThen(Terminator) ? Length : Length + 1);
  }
  if (Words.size() > 1) return Refuse(Text::WordsAfterThen);
  return Holds;
}
