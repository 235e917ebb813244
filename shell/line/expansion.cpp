// The steps of expansion, in the order in which a line goes through them.
#include "shell/line/expansion.h"

#include <algorithm>

#include "shell/lib/environment.h"
#include "shell/lib/registry.h"
#include "shell/lib/script.h"
#include "shell/line/arguments.h"

namespace {

// Values may refer to further variables, so that a short line can grow beyond all bounds.
constexpr size_t MaxExpandedLength = 0x20000;

Result<> ReplaceUnescaped(String& Line, StringView Search, StringView Replacement, size_t Start = 0) {
  size_t Found = FindUnescapedText(Line, Search, Start);
  if (Found == NotFound) return {};
  StringView Source = Line;
  String Replaced;
  TRY(Replaced.Reserve(Source.size() + Replacement.size()));
  size_t Copied = 0;
  for (; Found != NotFound; Found = FindUnescapedText(Source, Search, Copied)) {
    TRY(Replaced.Append(Source.substr(Copied, Found - Copied)));
    TRY(Replaced.Append(Replacement));
    if (Replaced.size() > MaxExpandedLength) return EFI_BAD_BUFFER_SIZE;
    Copied = Found + Search.size();
  }
  TRY(Replaced.Append(Source.substr(Copied)));
  Line = std::move(Replaced);
  return {};
}

Result<String> ReplaceAlias(StringView Line) {
  StringView Word = Line.substr(0, Line.find(u' '));
  if (Word.empty() || IsCommandRegistered(Word)) return String::From(Line);
  auto Command = ReadAliasVariable(Word);
  if (Command.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  return Concatenate({Command ? Command->View() : Word, Line.substr(Word.size())});
}

bool HasPercentPair(StringView Line) { return Line.find(u'%') != Line.rfind(u'%'); }

bool RefersTo(StringView Line, StringView Name) {
  for (size_t Mark = Line.find(u'%'); Mark != NotFound; Mark = Line.find(u'%', Mark + 1)) {
    StringView Rest = Line.substr(Mark + 1);
    if (Rest.size() > Name.size() && Rest[Name.size()] == u'%' && Rest.starts_with(Name)) return true;
  }
  return false;
}

Result<> ReplaceEnvironmentVariables(String& Line) {
  if (!HasPercentPair(Line)) return {};
  for (const auto& Entry : GetEnvironmentList())
    if (RefersTo(Line, Entry.Name))
      TRY(ReplaceUnescaped(Line, TRY(Concatenate({u"%", Entry.Name, u"%"})), Entry.Value));
  return {};
}

// The length of the "for %a" that opens a loop, or 0. There the variable stands for itself, also when it has a value.
size_t MeasureLoopHead(StringView Line) {
  StringView Rest = Line;
  if (!EqualIgnoringAsciiCase(TakeField(Rest, u' '), u"for")) return 0;
  Rest = TrimStart(Rest);
  return IsScriptVariableName(TakeField(Rest, u' ')) ? Line.size() - Rest.size() : 0;
}

Result<> ReplaceScriptVariables(String& Line) {
  auto* Script = GetActiveScript();
  if (!Script) return {};
  size_t Start = MeasureLoopHead(Line);
  for (const auto& [Name, Value] : Script->Variables) TRY(ReplaceUnescaped(Line, Name, Value, Start));
  return {};
}

bool IsVariableName(StringView Text) {
  auto IsNameCharacter = [](char16_t Character) {
    return IsDigit(Character) || Character == u'_' || ToUpper(Character) != ToLower(Character);
  };
  return !Text.empty() && !IsDigit(Text[0]) && std::ranges::all_of(Text, IsNameCharacter);
}

// What still looks like a reference names no variable. Two percent signs with a double quote between them are none.
void DropUndefinedReferences(String& Line) {
  for (size_t Position = 0;;) {
    size_t Opening = FindUnescapedText(Line, u"%", Position);
    size_t Closing = Opening == NotFound ? NotFound : FindUnescapedText(Line, u"%", Opening + 1);
    if (Closing == NotFound) return;
    size_t Quote = FindUnescapedText(Line.View().substr(0, Closing), u"\"", Position);
    if (Quote < Opening) {
      size_t ClosingQuote = FindUnescapedText(Line, u"\"", Quote + 1);
      if (ClosingQuote == NotFound) return;
      Position = std::min(ClosingQuote + 1, Opening);
    } else if (Quote != NotFound) {
      Position = Quote;
    } else if (IsVariableName(Line.View().substr(Opening + 1, Closing - Opening - 1))) {
      Line.Erase(Opening, Closing + 1 - Opening);
    } else {
      Position = Closing + 1;
    }
  }
}

void TrimBlanksInPlace(String& Line) {
  Line.Truncate(TrimEnd(Line).size());
  Line.Erase(0, Line.size() - TrimStart(Line).size());
}

Result<> RewriteHelpRequest(String& Line) {
  if (!Line.View().contains(u'?')) return {};
  for (StringView Rest = Line;;) {
    size_t Start = Line.size() - Rest.size();
    auto Argument = TakeNextArgument(Rest, /*StripQuotes=*/true);
    if (Argument.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
    if (!Argument) return {};
    if (!Argument->View().starts_with(u"-?")) continue;
    // Quotes and carets may stand between the two, so each is looked for.
    for (char16_t Mark : {u'-', u'?'}) Line[Line.View().find(Mark, Start)] = u' ';
    TRY(Line.Insert(0, u"help "));
    TrimBlanksInPlace(Line);
    return {};
  }
}

}  // namespace

size_t FindUnescapedText(StringView Text, StringView Search, size_t Start) {
  size_t Found = Text.find(Search, Start);
  while (Found != NotFound && Found > 0 && Text[Found - 1] == EscapeCharacter) Found = Text.find(Search, Found + 1);
  return Found;
}

Result<String> ExpandCommandLine(StringView Text) {
  auto Line = TRY(ReplaceAlias(Trim(Text)));
  if (Line.View().contains(u'%')) {
    TRY(ReplaceEnvironmentVariables(Line));
    TRY(ReplaceScriptVariables(Line));
    DropUndefinedReferences(Line);
    TRY(ReplaceUnescaped(Line, u"^%", u"%"));
  }
  TrimBlanksInPlace(Line);
  TRY(RewriteHelpRequest(Line));
  return Line;
}
