// The file commands' common routines.
#include "shell/commands/basic/files/entries.h"

#include "shell/lib/files/path.h"

Result<VOLUME_FACTS> QueryVolume(const File& Opened) {
  auto Record = TRY(Opened.ReadInformation(EFI_FILE_SYSTEM_INFO::Guid));
  if (Record.size() < SIZE_OF_EFI_FILE_SYSTEM_INFO) return EFI_VOLUME_CORRUPTED;
  EFI_FILE_SYSTEM_INFO Info{};
  CopyBytes(WritableBytesOf(Info), Record);
  auto Label = TRY(TextFromBytes(ByteView{Record}.subspan(SIZE_OF_EFI_FILE_SYSTEM_INFO)));
  return VOLUME_FACTS{std::move(Label), Info.ReadOnly, Info.VolumeSize, Info.FreeSpace, Info.BlockSize};
}

Result<FileList> CollectNamedFiles(std::span<const StringView> Patterns) {
  FileList Files;
  for (StringView Pattern : Patterns) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Found = FindFilesMatchingPattern(Pattern);
    if (Found.Status() == EFI_OUT_OF_RESOURCES) return Found;
    if (!Found) return Fail(SHELL_NOT_FOUND, Text::FileNotFound, Pattern);
    for (LISTED_FILE& Entry : *Found)
      if (!Entry.IsDotEntry()) TRY(Files.Append(std::move(Entry)));
  }
  TRY(DropRepeatedFiles({}, Files));
  return Files;
}

Result<FileList> ReadDirectory(StringView Path) {
  TRY(CheckTreeDepth(Path));
  auto Directory = TRY(OpenFileByPathText(Path));
  FileList Files;
  while (auto Info = TRY(Directory.ReadEntry())) {
    // On a damaged volume, such a name would lead a walk out of its tree.
    if (Info.Name().empty() || Info.Name().find_first_of(u"\\/") != NotFound) return EFI_VOLUME_CORRUPTED;
    auto FullName = TRY(JoinPath(Path, Info.Name()));
    LISTED_FILE Entry{std::move(FullName), std::move(Info)};
    if (!Entry.IsDotEntry()) TRY(Files.Append(std::move(Entry)));
  }
  return Files;
}

Result<FileInfo> LookUpFile(StringView Path) {
  auto Opened = OpenFileByPathText(Path);
  if (Opened.Status() == EFI_NOT_FOUND) return FileInfo{};
  return TRY(Opened).Info();
}

Result<> EnsureDirectory(StringView Path) {
  if (auto Existing = TRY(LookUpFile(Path))) return Existing.IsDirectory() ? EFI_SUCCESS : EFI_ACCESS_DENIED;
  return TRY(MakeDirectoryByPath(Path)).Close();
}

StringView PathOnVolume(StringView Path) { return Trim(Path.substr(MappingNameOf(Path).size()), u"\\"); }

SHELL_STATUS ConcludeCommand(Result<> Outcome) {
  if (IsExecutionBreakRequested()) return SHELL_ABORTED;
  if (Outcome.Status() == EFI_OUT_OF_RESOURCES) Report(Text::AllocationFailed);
  return ToShellStatus(Outcome.Status());
}
