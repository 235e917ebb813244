// rm: deletes files and directories.
#include "shell/commands/basic/files/identity.h"
#include "shell/commands/basic/files/remove.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-q"}};

Result<> CheckRemovable(const LISTED_FILE& Entry) {
  TRY(OpenToRemove(Entry.FullName));
  bool IsRoot = PathOnVolume(Entry.FullName).empty();
  bool IsInUse = Entry.IsDirectory() && TRY(HoldsCurrentDirectory(Entry.FullName));
  if (!IsRoot && !IsInUse) return {};
  PrintHiiMessage(Text::RemoveInvalidTarget, Entry.FullName);
  return EFI_INVALID_PARAMETER;
}

// A refusal ends the command. After a failure to delete it goes on, and the first one is its result.
Result<> RemoveNamedFiles(const ParameterPackage& Arguments) {
  Result<> Outcome;
  for (const LISTED_FILE& Entry : TRY(CollectNamedFiles(Arguments.Operands()))) {
    if (IsExecutionBreakRequested()) break;
    if (auto Checked = CheckRemovable(Entry); !Checked) return Outcome ? Checked : Outcome;
    auto Removed = RemoveFileTree(Entry, Arguments.IsOptionPresent(u"-q"));
    if (Outcome) Outcome = Removed;
  }
  return Outcome;
}

Result<SHELL_STATUS> CommandRm(const ParameterPackage& Arguments) {
  return ConcludeCommand(RemoveNamedFiles(Arguments));
}

}  // namespace

extern const COMMAND RmCommand{
    .Name = u"rm",
    .Handler = CommandRm,
    .Manual = Text::RmManual,
    .Options = Options,
    .MinOperands = 1,
};
