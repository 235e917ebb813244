// mkdir: makes directories, with those that are missing above them.
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/files/path.h"

namespace {

// Says whether the name was still free.
Result<bool> MakeDirectoryAndParents(StringView Typed) {
  auto Path = TRY(ResolveTypedPath(Typed));
  if (TRY(LookUpFile(Path))) return false;
  auto Level = TRY(String::From(MappingNameOf(Path)));
  StringView Rest = PathOnVolume(Path);
  do {
    Level = TRY(JoinPath(Level, TakeField(Rest, u'\\')));
    TRY(EnsureDirectory(Level));
  } while (!Rest.empty());
  return true;
}

Result<SHELL_STATUS> CommandMkdir(const ParameterPackage& Arguments) {
  SHELL_STATUS Status = SHELL_SUCCESS;
  for (StringView Name : Arguments.Operands()) {
    auto Made = MakeDirectoryAndParents(Name);
    if (!Made) {
      PrintHiiMessage(Text::MkdirFailed, Name);
      return Made.error() == EFI_OUT_OF_RESOURCES ? SHELL_OUT_OF_RESOURCES : SHELL_ACCESS_DENIED;
    }
    if (*Made) continue;
    PrintHiiMessage(Text::MkdirExists, Name);
    Status = SHELL_INVALID_PARAMETER;
  }
  return Status;
}

}  // namespace

extern const COMMAND MkdirCommand{
    .Name = u"mkdir",
    .Handler = CommandMkdir,
    .Manual = Text::MkdirManual,
    .MinOperands = 1,
};
