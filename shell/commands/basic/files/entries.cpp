// The file commands' common routines.
#include "shell/commands/basic/files/entries.h"

#include "platform/base/protocol.h"
#include "shell/lib/collation.h"
#include "shell/lib/mappings.h"
#include "shell/lib/path.h"

namespace {

EFI_HANDLE VolumeOf(StringView Path) {
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(MappingNameOf(Path));
  return Mapping ? OrEmpty(LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Mapping->Device)).Handle : nullptr;
}

// FAT knows a file also by a short name, and with dots or blanks behind its name. This is the path, with a separator
// behind each item, in the names that the directories hold.
Result<String> SpellAsStored(StringView Path) {
  auto Stored = TRY(JoinPath(MappingNameOf(Path), {}));
  for (StringView Rest = PathOnVolume(Path); !Rest.empty();) {
    StringView Item = TakeField(Rest, u'\\');
    auto Info = LookUpFile(TRY(JoinPath(Stored, Item)));
    if (Info.Status() == EFI_OUT_OF_RESOURCES) return Info.error();
    Stored = TRY(Concatenate({Stored, Info && *Info ? Info->Name() : Item, u"\\"}));
  }
  Stored.Erase(0, MappingNameOf(Path).size());
  return Stored;
}

Result<> DropRepeatedFiles(FileList& Files) {
  Vector<StringView> Names;
  for (const LISTED_FILE& Entry : Files) TRY(Names.Append(Entry.FullName));
  auto Repeated = TRY(FindRepeatedNames(Names));
  size_t Index = 0;
  Files.EraseIf([&](const LISTED_FILE&) { return Repeated[Index++]; });
  return {};
}

}  // namespace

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
  TRY(DropRepeatedFiles(Files));
  return Files;
}

Result<FileList> ReadDirectory(StringView Path) {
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

bool IsSameVolume(StringView Left, StringView Right) { return VolumeOf(Left) == VolumeOf(Right); }

Result<bool> IsAtOrBelow(StringView Path, StringView Top) {
  if (!IsSameVolume(Path, Top)) return false;
  auto Start = TRY(SpellAsStored(Top));
  return StartsWithIgnoringCase(TRY(SpellAsStored(Path)), Start);
}

Result<bool> HoldsCurrentDirectory(StringView Path) {
  auto Current = QueryCurrentDirectory();
  if (Current.Status() == EFI_NOT_FOUND) return false;
  return IsAtOrBelow(TRY(Current), Path);
}

SHELL_STATUS ConcludeCommand(Result<> Outcome) {
  if (IsExecutionBreakRequested()) return SHELL_ABORTED;
  if (Outcome.Status() == EFI_OUT_OF_RESOURCES) Report(Text::AllocationFailed);
  return ToShellStatus(Outcome.Status());
}
