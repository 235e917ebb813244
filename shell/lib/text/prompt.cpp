// Reads the keys that answer a question.
#include "shell/lib/text/prompt.h"

#include "platform/base/event.h"
#include "platform/uefi/console.h"
#include "shell/lib/command.h"

namespace {

using enum PROMPT_KIND;
using enum PROMPT_ANSWER;

constexpr char16_t EnterKey = u'\r';
constexpr char16_t LastAsciiCharacter = 0x7F;

// A key without a character gives NUL.
Result<char16_t> ReadCharacter() {
  auto* Keyboard = SystemTable->ConIn;
  TRY(WaitFor(Keyboard->WaitForKey));
  EFI_INPUT_KEY Key{};
  TRY(Keyboard->ReadKeyStroke(Keyboard, &Key));
  return Key.UnicodeChar;
}

bool IsEchoed(PROMPT_KIND Kind, char16_t Character) {
  if (Kind == YesNoAllCancel) return Character >= u' ' && Character <= LastAsciiCharacter;
  return Kind != AnyKeyContinue;
}

std::optional<PROMPT_ANSWER> AnswerOf(PROMPT_KIND Kind, char16_t Character) {
  char16_t Letter = ToUpper(Character);
  if (Kind == QuitContinue) return Letter == u'Q' ? Quit : Continue;
  if (Kind == AnyKeyContinue) return Continue;
  if (Kind == EnterContinue) return Character == EnterKey ? std::optional{Continue} : std::nullopt;
  if (Letter == u'Y') return Yes;
  if (Letter == u'N') return No;
  if (Letter == u'C' && Kind != YesNo) return Cancel;
  if (Letter == u'A' && Kind == YesNoAllCancel) return All;
  return std::nullopt;
}

void EndLine() { PrintFormatted(u"\r\n"); }

}  // namespace

Result<PROMPT_ANSWER> PromptUser(PROMPT_KIND Kind, StringView Prompt) {
  PrintFormatted(u"%s", Prompt);
  Finally End{EndLine};
  while (true) {
    if (Kind != QuitContinue && IsExecutionBreakRequested()) return EFI_ABORTED;
    char16_t Character = TRY(ReadCharacter());
    if (IsEchoed(Kind, Character)) PrintFormatted(u"%c", Character);
    if (auto Answer = AnswerOf(Kind, Character)) return *Answer;
  }
}

Result<PROMPT_ANSWER> PromptUserWithHiiString(PROMPT_KIND Kind, MESSAGE Prompt) {
  return PromptUser(Kind, TRY(TextOf(Prompt)));
}

Result<String> PromptUserForText(StringView Prompt) {
  PrintFormatted(u"%s", Prompt);
  Finally End{EndLine};
  String Answer;
  while (true) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    char16_t Character = TRY(ReadCharacter());
    PrintFormatted(u"%c", Character);
    if (Character == EnterKey) return Answer;
    if (Character != 0) TRY(Answer.Append(Character));
  }
}
