// attrib: shows and changes the attributes of files.
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-a"}, {u"+a"}, {u"-s"}, {u"+s"}, {u"-h"}, {u"+h"}, {u"-r"}, {u"+r"}};

constexpr ATTRIBUTE_LETTER Columns[] = {
    {u'D', EFI_FILE_DIRECTORY}, {u'A', EFI_FILE_ARCHIVE},   {u'S', EFI_FILE_SYSTEM},
    {u'H', EFI_FILE_HIDDEN},    {u'R', EFI_FILE_READ_ONLY},
};

constexpr StringView EveryFile[] = {u"*"};

uint64_t MaskOf(const ParameterPackage& Arguments, char16_t Sign) {
  uint64_t Mask = 0;
  for (auto [Letter, Bit] : Columns) {
    const char16_t Option[] = {Sign, Letter, u'\0'};
    if (Arguments.IsOptionPresent(Option)) Mask |= Bit;
  }
  return Mask;
}

void PrintAttributes(const LISTED_FILE& Entry) {
  char16_t Letters[std::size(Columns) + 1]{};
  for (size_t Index = 0; auto [Letter, Bit] : Columns) Letters[Index++] = Entry.Info->Attribute & Bit ? Letter : u' ';
  PrintHiiMessage(Text::AttribLine, Letters, Entry.FileName());
}

Result<> ChangeAttributes(StringView Path, uint64_t Added, uint64_t Removed) {
  auto Opened = TRY(OpenFileByPathText(Path));
  auto Info = TRY(Opened.Info());
  // A read-only file takes no other change.
  if (Removed & EFI_FILE_READ_ONLY) {
    Info->Attribute &= ~EFI_FILE_READ_ONLY;
    TRY(Opened.SetInfo(*Info));
  }
  Info->Attribute = (Info->Attribute & ~Removed) | Added;
  TRY(Opened.SetInfo(*Info));
  // Some file systems ignore the change, and say nothing.
  return (TRY(Opened.Info())->Attribute & (Added | Removed)) == Added ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

// Goes on after a failure, and the last one is its result.
Result<> VisitFiles(std::span<const StringView> Patterns, uint64_t Added, uint64_t Removed) {
  Result<> Outcome;
  for (StringView Pattern : Patterns) {
    auto Files = TRY(Tolerate(FindFilesMatchingPattern(Pattern)));
    if (Files.empty()) Outcome = Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Pattern);
    for (const LISTED_FILE& Entry : Files) {
      if (IsExecutionBreakRequested()) return EFI_ABORTED;
      if (!Added && !Removed) {
        PrintAttributes(Entry);
      } else if (!Entry.IsDotEntry() && !ChangeAttributes(Entry.FullName, Added, Removed)) {
        Outcome = Fail(SHELL_ACCESS_DENIED, Text::FileAccessError, Pattern);
      }
    }
  }
  return Outcome;
}

Result<SHELL_STATUS> CommandAttrib(const ParameterPackage& Arguments) {
  uint64_t Added = MaskOf(Arguments, u'+');
  uint64_t Removed = MaskOf(Arguments, u'-');
  auto Patterns = Arguments.Operands();
  if (Added & Removed) return Refuse(Text::ParametersConflict);
  if (Patterns.empty() && (Added || Removed)) return Refuse(Text::TooFewArguments);
  return ConcludeCommand(VisitFiles(Patterns.empty() ? EveryFile : Patterns, Added, Removed));
}

}  // namespace

extern const COMMAND AttribCommand{
    .Name = u"attrib",
    .Handler = CommandAttrib,
    .Manual = Text::AttribManual,
    .Options = Options,
};
