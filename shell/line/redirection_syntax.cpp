// The twenty tokens, and the search for them outside double quotes.
#include "shell/line/redirection_syntax.h"

#include <algorithm>

#include "shell/lib/text/collation.h"
#include "shell/line/arguments.h"

namespace {

enum TOKEN_TRAITS : uint8_t {
  Variable = 1,
  Append = 2,
  Ascii = 4,
  Grouped = 8,  // of these tokens only the first that occurs is looked for
};

struct TOKEN {
  StringView Text;
  REDIRECTION REDIRECTED_LINE::* Stream;
  unsigned Traits = 0;
};

constexpr auto Input = &REDIRECTED_LINE::Input;
constexpr auto Output = &REDIRECTED_LINE::Output;
constexpr auto Error = &REDIRECTED_LINE::Error;

// In the order in which they are looked for.
constexpr TOKEN Tokens[] = {
    {u" 2>>v ", Error, Variable | Append},
    {u" 1>>v ", Output, Variable | Append | Grouped},
    {u" >>v ", Output, Variable | Append | Grouped},
    {u" >v ", Output, Variable | Grouped},
    {u" 1>>a ", Output, Append | Ascii},
    {u" 1>> ", Output, Append},
    {u" >> ", Output, Append},
    {u" >>a ", Output, Append | Ascii},
    {u" 1>a ", Output, Ascii},
    {u" >a ", Output, Ascii},
    {u" 2>> ", Error, Append},
    {u" 2>v ", Error, Variable},
    {u" 1>v ", Output, Variable},
    {u" 2>a ", Error, Ascii},
    {u" 2> ", Error},
    {u" 1> ", Output},
    {u" > ", Output},
    {u" < ", Input},
    {u" <a ", Input, Ascii},
    {u" <v ", Input, Variable},
};

void Blank(String& Text, size_t Start, size_t End) { std::fill(Text.begin() + Start, Text.begin() + End, u' '); }

Result<String> BlankQuotedText(StringView Line) {
  auto Copy = TRY(String::From(Line));
  for (size_t End = 0;; ++End) {
    size_t Quote = FindUnescapedCharacter(Line, u"\"", End);
    if (Quote == NotFound) return Copy;
    End = std::min(FindUnescapedCharacter(Line, u"\"", Quote + 1), Line.size());
    Blank(Copy, Quote + 1, End);
  }
}

// No text where there is no word, or its quote is not closed.
StringView IsolateFirstWord(StringView Text) {
  Text = TrimStart(Text, u" ");
  if (!Text.starts_with(u'"')) return TakeField(Text, u' ');
  Text.remove_prefix(1);
  return Text.contains(u'"') ? TakeField(Text, u'"') : StringView{};
}

StringView IsolateVariableName(StringView Text) {
  Text = TrimStart(Text, u" ");
  if (!Text.starts_with(u'%')) return IsolateFirstWord(Text);
  Text.remove_prefix(1);
  return IsolateFirstWord(TakeField(Text, u'%'));
}

bool ShareTarget(const REDIRECTION& First, const REDIRECTION& Second) {
  return First.IsSet() && IsSameTextIgnoringCase(First.FileName, Second.FileName) &&
         IsSameTextIgnoringCase(First.VariableName, Second.VariableName);
}

}  // namespace

Result<REDIRECTED_LINE> ParseRedirections(StringView Line) {
  REDIRECTED_LINE Parsed{.Command = Line};
  if (!Line.contains(u'>') && !Line.contains(u'<')) return Parsed;

  auto Searched = TRY(BlankQuotedText(Line));
  bool GroupTaken = false;
  bool Valid = true;
  for (const TOKEN& Token : Tokens) {
    size_t Start = Searched.View().find(Token.Text);
    if (Start == NotFound || (Token.Traits & Grouped && std::exchange(GroupTaken, true))) continue;
    size_t End = Start + Token.Text.size();
    Blank(Searched, Start, End);
    if (Searched.View().contains(Token.Text)) return EFI_NOT_FOUND;

    REDIRECTION Target{.Append = (Token.Traits & Append) != 0, .Ascii = (Token.Traits & Ascii) != 0};
    if (Token.Traits & Variable) {
      Target.VariableName = IsolateVariableName(Line.substr(End));
    } else {
      Target.FileName = IsolateFirstWord(Line.substr(End));
    }
    REDIRECTION Earlier = std::exchange(Parsed.*Token.Stream, Target);
    if (!(Token.Traits & Variable ? Earlier.VariableName : Earlier.FileName).empty()) return EFI_INVALID_PARAMETER;
    Valid = Valid && Target.IsSet() && !Earlier.IsSet();
    Parsed.Command = Parsed.Command.substr(0, Start);
  }
  if (!Valid || ShareTarget(Parsed.Input, Parsed.Output) || ShareTarget(Parsed.Input, Parsed.Error) ||
      ShareTarget(Parsed.Output, Parsed.Error))
    return EFI_INVALID_PARAMETER;
  return Parsed;
}
