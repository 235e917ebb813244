// Gathers the start arguments, and sets the options from them.
#include "shell/startup/start_options.h"

#include "platform/base/protocol.h"
#include "platform/uefi/image.h"
#include "shell/core_messages.h"
#include "shell/lib/environment.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/text/print.h"
#include "shell/line/arguments.h"

namespace {

struct START_FLAG {
  StringView Text;
  bool START_OPTIONS::* Flag;
};

constexpr START_FLAG StartFlags[] = {
    {u"-startup", &START_OPTIONS::OptStartup},
    {u"-nostartup", &START_OPTIONS::OptNoStartup},
    {u"-noconsoleout", &START_OPTIONS::OptNoConsoleOut},
    {u"-noconsolein", &START_OPTIONS::OptNoConsoleIn},
    {u"-nointerrupt", &START_OPTIONS::OptNoInterrupt},
    {u"-nomap", &START_OPTIONS::OptNoMap},
    {u"-noversion", &START_OPTIONS::OptNoVersion},
    {u"-exit", &START_OPTIONS::OptExit},
    {u"-nonest", &START_OPTIONS::OptNoNest},
};

const START_FLAG* FindStartFlag(StringView Word) {
  for (const START_FLAG& Row : StartFlags)
    if (IsSameTextIgnoringCase(Word, Row.Text)) return &Row;
  return nullptr;
}

bool BeginsWithImageName(const Vector<String>& Words) { return !Words.empty() && !Words[0].View().starts_with(u'-'); }

Result<uint64_t> ParseDelay(StringView Word) { return ConvertTextToNumber(Word.substr(Word.starts_with(u':'))); }

Result<String> JoinLaunchLine(std::span<const char16_t* const> Words) {
  String Line;
  for (StringView Word : Words) {
    if (!Line.empty()) TRY(Line.Append(u' '));
    TRY(AppendFormat(Line, Word.contains(u' ') || Word.empty() ? "\"%s\"" : "%s", Word));
  }
  return Line;
}

}  // namespace

Result<Vector<String>> ReadStartArguments() {
  auto* Image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  auto LoadOptions = TRY(TextFromBytes(BytesAt(Image->LoadOptions, Image->LoadOptions ? Image->LoadOptionsSize : 0)));
  auto Words = TRY(SplitCommandLine(LoadOptions, /*StripQuotes=*/true));

  // A variable that cannot be read or split must not keep the Shell, which could mend it, from starting.
  auto Stored = OrEmpty(SplitCommandLine(OrEmpty(ReadStoredShellVariable(u"ShellOpt")).Value, /*StripQuotes=*/true));
  size_t Position = BeginsWithImageName(Words);
  if (Position > 0 && BeginsWithImageName(Stored)) Stored.Erase(0);
  for (String& Word : Stored) TRY(Words.Insert(Position++, std::move(Word)));
  return Words;
}

Result<> ParseStartOptions(std::span<const char16_t* const> Arguments, START_OPTIONS& Options) {
  for (size_t Index = 0; Index < Arguments.size(); ++Index) {
    StringView Word = Arguments[Index];
    if (auto* Row = FindStartFlag(Word)) {
      Options.*Row->Flag = true;
    } else if (IsSameTextIgnoringCase(Word, u"-delay")) {
      if (auto Delay = ParseDelay(Index + 1 < Arguments.size() ? Arguments[Index + 1] : u"")) {
        Options.StartDelay = *Delay;
        ++Index;
      }
    } else if (Word.starts_with(u'-')) {
      PrintHiiMessage(CoreText::BadStartOption, Word);
      return EFI_INVALID_PARAMETER;
    } else if (Index > 0) {
      Options.LaunchLine = TRY(JoinLaunchLine(Arguments.subspan(Index)));
      Options.OptNoStartup = true;
      break;
    }
  }
  if (Options.OptNoInterrupt) Options.StartDelay = 0;
  return {};
}
