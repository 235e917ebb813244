// How text becomes an argument vector. Blanks separate arguments, double quotes group, and '^' makes the character
// behind it plain text.
#pragma once

#include "platform/base/string.h"
#include "platform/uefi/shell.h"

inline constexpr char16_t EscapeCharacter = u'^';

// The first character from Start on that is in Set and not escaped, or NotFound.
size_t FindUnescapedCharacter(StringView Text, StringView Set, size_t Start = 0);

// Takes the next argument off the front of Rest. EFI_INVALID_PARAMETER when only blanks remain, EFI_NOT_FOUND for an
// unclosed double quote.
Result<String> TakeNextArgument(StringView& Rest, bool StripQuotes);

// An unclosed double quote is EFI_INVALID_PARAMETER.
Result<Vector<String>> SplitCommandLine(StringView Text, bool StripQuotes);

// Removes each '^' that stands directly before Character.
void RemoveEscapesOf(String& Text, char16_t Character);

// The text before its comment, which begins at the first '#' that does not follow a '^'.
StringView CutComment(StringView Text);

// Lends arguments to a shell-parameters instance for as long as it lives, and then gives it its old ones back.
class ArgumentScope {
 public:
  explicit ArgumentScope(EFI_SHELL_PARAMETERS_PROTOCOL& Parameters)
      : Parameters(Parameters), SavedArgv(Parameters.Argv), SavedArgc(Parameters.Argc) {}
  ArgumentScope(const ArgumentScope&) = delete;
  ~ArgumentScope();

  Result<> Set(Vector<String> Arguments);

 private:
  EFI_SHELL_PARAMETERS_PROTOCOL& Parameters;
  char16_t** SavedArgv;
  size_t SavedArgc;
  Vector<String> Texts;
  Vector<char16_t*> Pointers;
};
