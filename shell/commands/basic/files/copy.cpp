// Copies files through the safe replacement, and directories entry by entry.
#include "shell/commands/basic/files/copy.h"

#include <algorithm>

#include "shell/commands/basic/files/identity.h"
#include "shell/lib/files/path.h"
#include "shell/lib/files/replace_file.h"
#include "shell/lib/text/prompt.h"

namespace {

struct TREE_COPY {
  StringView SourceTop;
  StringView TargetTop;
  OverwriteQuestion& Overwrite;
};

EFI_STATUS FailToOpen(EFI_STATUS Reason, MESSAGE Message, StringView Path) {
  return Reason == EFI_OUT_OF_RESOURCES ? Reason : Fail(SHELL_ACCESS_DENIED, Message, Path);
}

EFI_STATUS FailToTransfer(EFI_STATUS Reason, MESSAGE Message, StringView Path) {
  return Reason == EFI_OUT_OF_RESOURCES ? Reason : Fail(ToShellStatus(Reason), Message, Path);
}

Result<> CopyFile(StringView SourcePath, StringView Target) {
  auto Source = OpenFileByPathText(SourcePath);
  auto Size = Source ? QueryOpenFileSize(*Source) : Source.error();
  if (!Size) return FailToOpen(Size.error(), Text::CopyCannotOpenSource, SourcePath);
  auto Copy = FileReplacement::Begin(Target);
  if (!Copy) return FailToOpen(Copy.error(), Text::CopyCannotCreateFile, Target);
  if (auto Volume = QueryVolume(Copy->Draft()); Volume && Volume->FreeSpace < *Size)
    return Fail(SHELL_VOLUME_FULL, Text::CopyNoRoom);

  auto Buffer = TRY(Bytes::OfSize(std::min(*Size, CopyBufferSize)));
  for (uint64_t Done = 0; Done < *Size;) {
    auto Count = Source->Read(Buffer);
    if (Count && *Count == 0) Count = EFI_DEVICE_ERROR;  // the file ends before its size
    if (!Count) return FailToTransfer(Count.error(), Text::CopyReadError, SourcePath);
    if (auto Written = Copy->Write(ByteView{Buffer}.first(*Count)); !Written)
      return FailToTransfer(Written.error(), Text::CopyWriteError, Target);
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    Done += *Count;
  }
  auto Committed = Copy->Commit();
  if (Committed.Status() == EFI_VOLUME_FULL) return Fail(SHELL_VOLUME_FULL, Text::CopyNoRoom);
  return Committed ? EFI_SUCCESS : FailToTransfer(Committed.error(), Text::CopyWriteError, Target);
}

// Where two volumes show the same files, only the walk can tell that one of the trees leads into the other.
Result<bool> TreesMeet(const TREE_COPY& Job, StringView Source, StringView Target) {
  if (TRY(IsSharedByTwoVolumes(Target, Job.SourceTop))) return true;
  return Source != Job.SourceTop && TRY(IsSharedByTwoVolumes(Job.TargetTop, Source));
}

// Says whether the user wants the entry copied.
Result<bool> CheckAndAnnounce(const TREE_COPY& Job, StringView Source, StringView Target) {
  auto Meet = TreesMeet(Job, Source, Target);
  if (!Meet) return FailToOpen(Meet.error(), Text::CopyCannotCreateFile, Target);
  if (*Meet) return Refuse(Text::CopyOntoItself);
  if (Job.Overwrite.IsSilent()) return true;

  PrintHiiMessage(Text::CopyProgress, Source, Target);
  auto Existing = LookUpFile(Target);
  if (!Existing) return FailToOpen(Existing.error(), Text::CopyCannotCreateFile, Target);
  return !*Existing || TRY(Job.Overwrite.Ask());
}

Result<> CopyEntry(const TREE_COPY& Job, const LISTED_FILE& Source, StringView Target) {
  if (IsExecutionBreakRequested()) return EFI_ABORTED;
  if (!TRY(CheckAndAnnounce(Job, Source.FullName, Target))) return {};
  if (!Source.IsDirectory()) return CopyFile(Source.FullName, Target);

  if (auto Made = EnsureDirectory(Target); !Made)
    return FailToOpen(Made.error(), Text::CopyCannotCreateDirectory, Target);
  auto Entries = ReadDirectory(Source.FullName);
  if (!Entries) return FailToTransfer(Entries.error(), Text::CopyReadError, Source.FullName);
  for (const LISTED_FILE& Entry : *Entries) TRY(CopyEntry(Job, Entry, TRY(JoinPath(Target, Entry.FileName()))));
  return {};
}

}  // namespace

Result<bool> OverwriteQuestion::Ask() {
  if (Silent || AllAllowed) return true;
  auto Answer = PromptUserWithHiiString(PROMPT_KIND::YesNoAllCancel, Text::CopyOverwriteQuestion);
  if (Answer.Status() == EFI_OUT_OF_RESOURCES) return Answer.error();
  if (!Answer || *Answer == PROMPT_ANSWER::Cancel) return EFI_ABORTED;
  AllAllowed = *Answer == PROMPT_ANSWER::All;
  return *Answer != PROMPT_ANSWER::No;
}

Result<> CopyOneItem(const LISTED_FILE& Source, StringView Target, OverwriteQuestion& Overwrite) {
  return CopyEntry({Source.FullName, Target, Overwrite}, Source, Target);
}
