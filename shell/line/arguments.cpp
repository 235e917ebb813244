// Quotes, escapes and comments.
#include "shell/line/arguments.h"

namespace {

// The length of the argument that begins the text, or NotFound when it leaves a quote open.
size_t MeasureArgument(StringView Text) {
  bool Quoted = false;
  for (size_t Index = 0; Index < Text.size(); ++Index) {
    if (Text[Index] == EscapeCharacter) {
      ++Index;
    } else if (Text[Index] == u'"') {
      Quoted = !Quoted;
    } else if (Text[Index] == u' ' && !Quoted) {
      return Index;
    }
  }
  return Quoted ? NotFound : Text.size();
}

void ResolveEscapes(String& Argument, bool StripQuotes) {
  size_t Kept = 0;
  bool Escaped = false;
  for (char16_t Character : Argument) {
    bool Plain = std::exchange(Escaped, !Escaped && Character == EscapeCharacter);
    if (Plain || !(Escaped || (StripQuotes && Character == u'"'))) Argument[Kept++] = Character;
  }
  Argument.Truncate(Kept);
}

}  // namespace

size_t FindUnescapedCharacter(StringView Text, StringView Set, size_t Start) {
  for (size_t Index = Start; Index < Text.size(); ++Index) {
    if (Text[Index] == EscapeCharacter) {
      ++Index;
    } else if (Set.contains(Text[Index])) {
      return Index;
    }
  }
  return NotFound;
}

Result<String> TakeNextArgument(StringView& Rest, bool StripQuotes) {
  while (Rest.starts_with(u' ')) Rest.remove_prefix(1);
  if (Rest.empty()) return EFI_INVALID_PARAMETER;
  size_t Length = MeasureArgument(Rest);
  if (Length == NotFound) return EFI_NOT_FOUND;
  auto Argument = TRY(String::From(Rest.substr(0, Length)));
  Rest.remove_prefix(Length);
  ResolveEscapes(Argument, StripQuotes);
  return Argument;
}

Result<Vector<String>> SplitCommandLine(StringView Text, bool StripQuotes) {
  Vector<String> Arguments;
  for (StringView Rest = Trim(Text); !Rest.empty();) {
    auto Argument = TakeNextArgument(Rest, StripQuotes);
    if (Argument.Status() == EFI_NOT_FOUND) return EFI_INVALID_PARAMETER;
    TRY(Arguments.Append(TRY(Argument)));
  }
  return Arguments;
}

void RemoveEscapesOf(String& Text, char16_t Character) {
  size_t Kept = 0;
  for (size_t Index = 0; Index < Text.size(); ++Index)
    if (Text[Index] != EscapeCharacter || Text[Index + 1] != Character) Text[Kept++] = Text[Index];
  Text.Truncate(Kept);
}

StringView CutComment(StringView Text) {
  size_t Mark = Text.find(u'#');
  while (Mark != NotFound && Mark > 0 && Text[Mark - 1] == EscapeCharacter) Mark = Text.find(u'#', Mark + 1);
  return Text.substr(0, Mark);
}

ArgumentScope::~ArgumentScope() {
  Parameters.Argv = SavedArgv;
  Parameters.Argc = SavedArgc;
}

Result<> ArgumentScope::Set(Vector<String> Arguments) {
  Vector<char16_t*> Starts;
  TRY(Starts.Reserve(Arguments.size()));
  for (String& Argument : Arguments) {
    if (Argument.empty()) TRY(Argument.Resize(0));  // an empty string may have no block yet
    TRY(Starts.Append(Argument.data()));
  }
  Texts = std::move(Arguments);
  Pointers = std::move(Starts);
  Parameters.Argv = Pointers.data();
  Parameters.Argc = Pointers.size();
  return {};
}
