// Gathers the start arguments, and sets the options from them.
#include "shell/startup/start_options.h"

#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/image.h"
#include "shell/core_messages.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/path.h"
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

Result<uint64_t> ParseDelay(StringView Word) { return ConvertTextToNumber(Word.substr(Word.starts_with(u':'))); }

// "-delay" takes the next word only where that is a number.
template <class Element>
Result<uint64_t> DelayAfter(std::span<const Element> Words, size_t Index) {
  return ParseDelay(Index + 1 < Words.size() ? StringView{Words[Index + 1]} : u"");
}

// How many words the option at Index takes: 0 where the word is no option, so the launch file or the image's name.
template <class Element>
size_t OptionWordsAt(std::span<const Element> Words, size_t Index) {
  StringView Word = Words[Index];
  if (!Word.starts_with(u'-')) return 0;
  return IsSameTextIgnoringCase(Word, u"-delay") && DelayAfter(Words, Index) ? 2 : 1;
}

// In words that do not begin with the image's name.
size_t LaunchFileIndex(std::span<const String> Words) {
  size_t Index = 0;
  for (size_t Taken = 0; Index < Words.size() && (Taken = OptionWordsAt(Words, Index)) > 0;) Index += Taken;
  return Index;
}

// The last item of the file the Shell was loaded from; none for an image that was loaded from memory.
Result<String> OwnFileName(const EFI_LOADED_IMAGE_PROTOCOL& Image) {
  auto Path = DevicePathView::From(Image.FilePath);
  auto Last = Path ? Path->LastNode() : std::nullopt;
  if (!Last || !Last->Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return String{};
  return String::From(LastItemOf(TRY(TextFromBytes(Last->Data()))));
}

bool NamesImage(StringView Word, StringView FileName) {
  return !FileName.empty() && IsSameTextIgnoringCase(LastItemOf(Word), FileName);
}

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
  if (Stored.empty()) return Words;

  String FileName = TRY(OwnFileName(*Image));
  String Name;
  if (!Words.empty() && !Words[0].View().starts_with(u'-')) Name = Words.Take(0);
  if (NamesImage(Stored[0], FileName)) {
    String StoredName = Stored.Take(0);
    if (Name.empty()) Name = std::move(StoredName);
  }
  // The first word is taken for the image's name, so it must not be the variable's launch file.
  if (Name.empty()) Name = std::move(FileName);

  size_t Position = LaunchFileIndex(Words);
  for (String& Word : Stored) TRY(Words.Insert(Position++, std::move(Word)));
  TRY(Words.Insert(0, std::move(Name)));
  return Words;
}

Result<> ParseStartOptions(std::span<const char16_t* const> Arguments, START_OPTIONS& Options) {
  for (size_t Index = 0; Index < Arguments.size(); ++Index) {
    StringView Word = Arguments[Index];
    if (auto* Row = FindStartFlag(Word)) {
      Options.*Row->Flag = true;
    } else if (IsSameTextIgnoringCase(Word, u"-delay")) {
      if (auto Delay = DelayAfter(Arguments, Index)) {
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
