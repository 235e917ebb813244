// touch: sets the times of files, and of whole trees, to the present.
#include "platform/base/firmware.h"
#include "shell/commands/interactive/named_files.h"
#include "shell/lib/files/path.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-r"}};

Result<> WriteTimes(const File& Opened, EFI_FILE_INFO& Info, const EFI_TIME& Now) {
  EFI_TIME Before = std::exchange(Info.ModificationTime, Now);
  Info.LastAccessTime = Now;
  TRY(Opened.SetInfo(Info));
  // Some file systems ignore the change, and say nothing.
  bool Ignored = !IsSameFileTime(Before, Now) && IsSameFileTime(Before, TRY(Opened.Info())->ModificationTime);
  return Ignored ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

Result<> TouchFile(StringView FullName, const File& Opened) {
  auto Info = TRY(Opened.Info());
  if (Info->Attribute & EFI_FILE_READ_ONLY) return Fail(SHELL_ACCESS_DENIED, Text::CannotOpenFile, FullName);
  EFI_TIME Now{};
  if (EFI_STATUS Status = RuntimeServices->GetTime(&Now, nullptr); Failed(Status))
    return Fail(SHELL_DEVICE_ERROR, Text::TouchCallFailed, u"gRT->GetTime", Status);
  auto Written = WriteTimes(Opened, *Info, Now);
  if (!Written) Report(Text::CannotOpenFile, FullName);
  return Written;
}

// Stops at the first failure.
Result<> TouchFileTree(const LISTED_FILE& Top, const File& Opened, bool Recursive) {
  TRY(TouchFile(Top.FullName, Opened));
  if (!Recursive || !Top.IsDirectory()) return {};
  TRY(CheckTreeDepth(Top.FullName));
  auto Entries = FindFilesInDirectory(Opened);
  if (Entries.Status() == EFI_NOT_FOUND) return {};
  for (const LISTED_FILE& Entry : TRY(Entries)) {
    if (IsExecutionBreakRequested()) break;
    if (Entry.IsDotEntry()) continue;
    auto Below = OpenFileByPathText(Entry.FullName, OpenToWrite);
    if (!Below) return Fail(SHELL_ACCESS_DENIED, Text::CannotOpenFile, Entry.FullName);
    TRY(TouchFileTree(Entry, *Below, Recursive));
  }
  return {};
}

Result<> TouchNamedFile(const LISTED_FILE& Entry, bool Recursive) {
  if (Failed(Entry.Status)) return Fail(SHELL_NOT_FOUND, Text::CannotOpenFile, Entry.FileName());
  auto Touched = TouchFileTree(Entry, Entry.Handle, Recursive);
  if (Touched) return {};

  // A refusal has been reported already, with the name of the file that refused.
  if (Touched.Status() != EFI_ACCESS_DENIED) Report(Text::CannotOpenFile, Entry.FileName());
  return EFI_NOT_FOUND;
}

Result<SHELL_STATUS> CommandTouch(const ParameterPackage& Arguments) {
  bool Recursive = Arguments.IsOptionPresent(u"-r");
  auto Touch = [Recursive](const LISTED_FILE& Entry, StringView Pattern) -> Result<> {
    // "*" matches ".." too, and must not lead out of its directory.
    if (Entry.IsDotEntry() && HasWildcards(Pattern)) return {};
    return TouchNamedFile(Entry, Recursive);
  };
  return VisitNamedFiles(Arguments.Operands(), OpenToWrite, Text::InvalidArgument, Touch);
}

}  // namespace

extern const COMMAND TouchCommand{
    .Name = u"touch",
    .Handler = CommandTouch,
    .Manual = Text::TouchManual,
    .Options = Options,
    .MinOperands = 1,
};
