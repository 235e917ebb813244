// mv: renames files and directories on their volume, and moves them to another by copying and then deleting.
#include "shell/commands/basic/files/copy.h"
#include "shell/commands/basic/files/destination.h"
#include "shell/commands/basic/files/identity.h"
#include "shell/commands/basic/files/remove.h"
#include "shell/lib/files/path.h"
#include "shell/lib/files/replace_file.h"

namespace {

// These failures of a rename are the command's status too; any other gives SHELL_INVALID_PARAMETER.
constexpr EFI_STATUS PassedOnFailures[] = {EFI_SECURITY_VIOLATION, EFI_WRITE_PROTECTED, EFI_OUT_OF_RESOURCES,
                                           EFI_DEVICE_ERROR, EFI_ACCESS_DENIED};

EFI_STATUS FailToMove(EFI_STATUS Reason) {
  Reason == EFI_OUT_OF_RESOURCES ? Report(Text::MvNoMemory) : Report(Text::FailedWithStatus, Reason);
  for (EFI_STATUS Known : PassedOnFailures)
    if (Reason == Known) return Reason;
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS RefuseMove(MESSAGE Message, StringView Source) {
  PrintHiiMessage(Message, Source);
  return EFI_INVALID_PARAMETER;
}

Result<> CheckMove(const LISTED_FILE& Source, const DESTINATION& Destination, StringView Target) {
  if (Source.IsDirectory() && TRY(HoldsCurrentDirectory(Source.FullName)))
    return RefuseMove(Text::MvCurrentDirectory, Source.FullName);
  if ((Source.Info->Attribute & EFI_FILE_READ_ONLY) || Destination.IsReadOnly() ||
      OpenFileByPathText(Source.FullName, OpenToWrite).Status() == EFI_WRITE_PROTECTED)
    return RefuseMove(Text::MvReadOnly, Source.FullName);
  if (TRY(IsAtOrBelow(Target, Source.FullName))) return RefuseMove(Text::MvIntoItself, Source.FullName);
  if (PathOnVolume(Source.FullName).empty()) return Refuse(Text::InvalidArgument, Source.FullName);
  return {};
}

Result<> Rename(const LISTED_FILE& Source, StringView Target, const FileInfo& Replaced) {
  auto Moved = TRY(OpenFileByPathText(Source.FullName, OpenToWrite));
  auto NewName = TRY(JoinPath({}, PathOnVolume(Target)));
  if (Replaced) {
    if (Replaced.IsDirectory() && !TRY(ReadDirectory(Target)).empty()) return EFI_ACCESS_DENIED;
    return FileReplacement::RenameOver(std::move(Moved), NewName, Target);
  }
  TRY(Moved.SetInfo(*TRY(FileInfo::From(*TRY(Moved.Info()), NewName))));
  TRY(Moved.Close());
  // Some file systems ignore a new name, and say nothing.
  return OpenFileByPathText(Target).Status() == EFI_NOT_FOUND ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

Result<> CopyAndRemove(const LISTED_FILE& Source, StringView Target) {
  StringView Parent = Target;
  StripLastPathItem(Parent);
  if (auto Found = CheckPathIsDirectory(Parent); !Found) return FailToMove(Found.error());

  OverwriteQuestion AlreadyAsked{true};
  EFI_STATUS Status = CopyOneItem(Source, Target, AlreadyAsked).Status();
  if (!Failed(Status)) return RemoveFileTree(Source, true);
  return Status == EFI_ACCESS_DENIED || Status == EFI_OUT_OF_RESOURCES ? Status : EFI_INVALID_PARAMETER;
}

// EFI_ABORTED where the user cancels.
Result<> MoveOneItem(const LISTED_FILE& Source, const DESTINATION& Destination, OverwriteQuestion& Overwrite) {
  auto Target = TRY(Destination.PathFor(Source));
  TRY(CheckMove(Source, Destination, Target));
  PrintHiiMessage(Text::MvProgress, Source.FullName, Target);
  auto Replaced = LookUpFile(Target);
  if (!Replaced) return FailToMove(Replaced.error());
  if (*Replaced && !TRY(Overwrite.Ask())) return {};

  if (!IsSameVolume(Source.FullName, Target)) {
    TRY(CopyAndRemove(Source, Target));
  } else if (auto Renamed = Rename(Source, Target, *Replaced); !Renamed) {
    return FailToMove(Renamed.error());
  }
  PrintHiiMessage(Text::TransferDone);
  return {};
}

// Several sources that went to one name would each replace the one before.
Result<> CheckDestination(const DESTINATION& Destination, bool SeveralSources) {
  if (Destination.Path.empty()) return Refuse(Text::NoCurrentDirectory);
  if (!SeveralSources || Destination.IsDirectory()) return {};
  return Refuse(Destination.Existing ? Text::MvOntoFile : Text::NotADirectory, Destination.Typed);
}

// Both of these go on after a failure, and the first one is their result. Only EFI_ABORTED ends them.
Result<> MoveFileList(const FileList& Sources, const DESTINATION& Destination, OverwriteQuestion& Overwrite) {
  Result<> Outcome;
  for (const LISTED_FILE& Source : Sources) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Moved = MoveOneItem(Source, Destination, Overwrite);
    if (Moved.Status() == EFI_ABORTED) return Moved;
    if (Outcome) Outcome = Moved;
  }
  return Outcome;
}

Result<> MoveNamedFiles(const ParameterPackage& Arguments) {
  auto Patterns = SourcePatternsOf(Arguments);
  auto Destination = TRY(ResolveDestination(Arguments));
  OverwriteQuestion Overwrite{false};
  Result<> Outcome;
  for (const StringView& Pattern : Patterns) {
    auto Sources = CollectNamedFiles({&Pattern, 1});
    if (Outcome) Outcome = Sources.Status();
    if (!Sources) continue;
    TRY(CheckDestination(Destination, Patterns.size() > 1 || Sources->size() > 1));
    auto Moved = MoveFileList(*Sources, Destination, Overwrite);
    if (Moved.Status() == EFI_ABORTED) return Moved;
    if (Outcome) Outcome = Moved;
  }
  return Outcome;
}

Result<SHELL_STATUS> CommandMv(const ParameterPackage& Arguments) { return ConcludeCommand(MoveNamedFiles(Arguments)); }

}  // namespace

extern const COMMAND MvCommand{.Name = u"mv", .Handler = CommandMv, .Manual = Text::MvManual, .MinOperands = 1};
