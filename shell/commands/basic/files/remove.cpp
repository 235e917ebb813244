// Deletes a tree from its leaves up.
#include "shell/commands/basic/files/remove.h"

#include "shell/lib/text/prompt.h"

namespace {

Result<> EmptyDirectory(StringView Path, bool Quiet) {
  auto Entries = ReadDirectory(Path);
  if (Entries.Status() == EFI_OUT_OF_RESOURCES) return Entries.error();
  if (!Entries) {
    PrintHiiMessage(Text::RemoveFailed, Entries.error());
    return EFI_DEVICE_ERROR;
  }
  if (!Entries->empty() && !Quiet) {
    PrintHiiMessage(Text::RemoveQuestion, Path);
    if (PromptUser(PROMPT_KIND::YesNo).value_or(PROMPT_ANSWER::No) != PROMPT_ANSWER::Yes) return EFI_ABORTED;
  }
  for (const LISTED_FILE& Entry : *Entries) TRY(RemoveFileTree(Entry, Quiet));
  return {};
}

}  // namespace

Result<ShellFile> OpenToRemove(StringView Path) {
  auto Opened = OpenFileByPathText(Path, OpenToWrite);
  if (Opened || Opened.error() == EFI_OUT_OF_RESOURCES) return Opened;
  PrintHiiMessage(Text::RemoveCannotOpen, Opened.error());
  return EFI_ACCESS_DENIED;
}

Result<> RemoveFileTree(const LISTED_FILE& Entry, bool Quiet) {
  if (IsExecutionBreakRequested()) return EFI_ABORTED;
  if (Entry.Info->Attribute & EFI_FILE_READ_ONLY) {
    PrintHiiMessage(Text::RemoveReadOnly, u"rm", Entry.FullName);
    return EFI_ACCESS_DENIED;
  }
  if (Entry.IsDirectory()) TRY(EmptyDirectory(Entry.FullName, Quiet));

  auto Doomed = TRY(OpenToRemove(Entry.FullName));
  if (!Quiet) PrintHiiMessage(Text::RemoveProgress, Entry.FullName);
  // The protocol's member, as it passes the warning on with which a file system says that the file is still there.
  if (EFI_STATUS Status = ShellProtocol->DeleteFile(Doomed.Release()); Status != EFI_SUCCESS) {
    PrintHiiMessage(Text::RemoveFailed, Status);
    return EFI_ACCESS_DENIED;
  }
  if (!Quiet) PrintHiiMessage(Text::RemoveDone);
  return {};
}
