// The walk that expands a pattern, and the listing of a directory.
#include "shell/lib/files/file_list.h"

#include <algorithm>

#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

// Ends the climb on a damaged volume whose directories are each other's parents.
constexpr size_t MaxPathLength = 32767;

Result<LISTED_FILE> CreateShellFileInfo(StringView Directory, FileInfo Info) {
  auto FullName = TRY(JoinPath(Directory, Info.Name()));
  NormalizeFilePath(FullName);
  return LISTED_FILE{std::move(FullName), std::move(Info)};
}

// A name may hold a '[', and the current directory is part of every relative pattern. In a directory "a[1]", `rm x`
// must not reach into "a1": so an item that is an entry's very name stands for that entry alone.
Result<bool> IsPlainName(const File& Directory, StringView Item) {
  if (!HasWildcards(Item)) return true;
  if (Item.contains(u'*') || Item.contains(u'?')) return false;
  return TRY(Tolerate(Directory.Open(Item, OpenToRead))).Get() != nullptr;
}

// The entry that a plain name stands for. A file system that keeps apart names that differ only in letter case may
// hold several such entries: the one of that very spelling is meant, else the first.
Result<FileInfo> FindPlainName(const File& Directory, StringView Item) {
  FileInfo First;
  TRY(Directory.SetPosition(0));
  while (auto Info = TRY(Directory.ReadEntry())) {
    if (Info.Name() == Item) return Info;
    if (!First && IsSameTextIgnoringCase(Info.Name(), Item)) First = std::move(Info);
  }
  return First;
}

Result<> SearchDirectory(const File& Directory, StringView DirectoryName, StringView Pattern, FileList& Found);

// Adds an entry that matches an item of a pattern, or what matches the rest of the pattern below it.
Result<> AddMatch(const File& Directory, StringView DirectoryName, FileInfo Info, bool NamesDirectory, StringView Rest,
                  FileList& Found) {
  auto Entry = TRY(CreateShellFileInfo(DirectoryName, std::move(Info)));
  if (NamesDirectory && Entry.IsDotEntry()) return {};
  if (Rest.empty()) return Found.Append(std::move(Entry));
  if (!Entry.IsDirectory()) return {};
  return SearchDirectory(TRY(Directory.Open(Entry.FileName(), OpenToRead)), Entry.FullName, Rest, Found);
}

// Adds what matches a pattern below an open directory. The pattern is not empty, and has no leading separator.
Result<> SearchDirectory(const File& Directory, StringView DirectoryName, StringView Pattern, FileList& Found) {
  bool NamesDirectory = Pattern.contains(u'\\');
  StringView Item = TakeField(Pattern, u'\\');
  if (TRY(IsPlainName(Directory, Item))) {
    auto Info = TRY(FindPlainName(Directory, Item));
    return Info ? AddMatch(Directory, DirectoryName, std::move(Info), NamesDirectory, Pattern, Found) : Result<>{};
  }
  TRY(Directory.SetPosition(0));
  while (auto Info = TRY(Directory.ReadEntry()))
    if (TRY(MatchesPattern(Info.Name(), Item)))
      TRY(AddMatch(Directory, DirectoryName, std::move(Info), NamesDirectory, Pattern, Found));
  return {};
}

// The path from the root, as the file system spells it; no text for the root.
Result<String> ClimbToRoot(const File& Directory) {
  String Path;
  File Ancestor;
  for (const File* Current = &Directory; Path.size() <= MaxPathLength; Current = &Ancestor) {
    auto Info = TRY(Current->Info());
    if (Info.Name().empty()) return Path;
    auto Parent = Current->Open(u"..", OpenToRead);
    if (Parent.Status() == EFI_NOT_FOUND) return Path;  // a root that has a name
    Ancestor = TRY(Parent);
    Path = TRY(Concatenate({u"\\", Info.Name(), Path}));
  }
  return EFI_VOLUME_CORRUPTED;
}

Result<FileList> ExpandPattern(StringView Pattern, const FileList& Known) {
  auto Absolute = TRY(ResolveTypedPath(Pattern));
  if (!FindDeviceMapping(MappingNameOf(Absolute))) return EFI_NOT_FOUND;
  auto Found = TRY(SearchWildcardPath(Absolute));
  TRY(DropRepeatedFiles(Known, Found));
  return Found;
}

}  // namespace

Result<FileList> SearchWildcardPath(StringView Pattern) {
  auto Path = TRY(NormalizedPath(Pattern));
  StringView TypedName = MappingNameOf(Path);
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(TypedName);
  if (!Mapping) return EFI_INVALID_PARAMETER;
  auto Volume = LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Mapping->Device);
  if (!Volume) return EFI_INVALID_PARAMETER;
  auto Root = TRY(OpenVolumeRoot(Volume->Handle));

  FileList Found;
  StringView Below = TrimStart(Path.View().substr(TypedName.size()), u"\\");
  if (Below.empty()) {
    TRY(Found.Append(TRY(CreateShellFileInfo(TypedName, TRY(FileInfo::From(*TRY(Root.Info()), u""))))));
  } else {
    StringView FirstName = GetOpenFilePath(Root.Get());
    TRY(SearchDirectory(Root, FirstName.empty() ? TypedName : FirstName, Below, Found));
  }
  if (Found.empty()) return EFI_NOT_FOUND;
  return Found;
}

Result<FileList> FindFilesMatchingPattern(StringView Pattern) { return ExpandPattern(Pattern, {}); }

Result<FileList> OpenFilesMatchingPattern(StringView Pattern, uint64_t Mode) {
  FileList Files;
  TRY(OpenFilesMatchingPattern(Pattern, Mode, Files));
  return Files;
}

Result<> OpenFilesMatchingPattern(StringView Pattern, uint64_t Mode, FileList& Files) {
  auto Added = TRY(ExpandPattern(Pattern, Files));
  TRY(Files.Reserve(Files.size() + Added.size()));
  for (auto& Entry : Added) {
    auto Opened = OpenFileByPathText(Entry.FullName, Mode & ~EFI_FILE_MODE_CREATE);
    Entry.Status = Opened.Status();
    Entry.Handle = OrEmpty(std::move(Opened));
    TRY(Files.Append(std::move(Entry)));
  }
  return {};
}

Result<FileList> FindFilesInDirectory(const File& Directory) {
  TRY(TestDirectoryHandle(Directory));
  auto Name = TRY(Concatenate({GetOpenFilePath(Directory.Get()), TRY(ClimbToRoot(Directory))}));
  FileList Found;
  TRY(SearchDirectory(Directory, Name, u"*", Found));
  if (Found.empty()) return EFI_NOT_FOUND;
  return Found;
}

Result<> DropRepeatedFiles(const FileList& Known, FileList& Added) {
  Vector<StringView> Names;
  TRY(Names.Reserve(Known.size() + Added.size()));
  for (auto& Entry : Known) TRY(Names.Append(Entry.FullName));
  for (auto& Entry : Added) TRY(Names.Append(Entry.FullName));
  auto Repeated = TRY(FindRepeatedNames(Names));
  size_t Index = Known.size();
  Added.EraseIf([&](const LISTED_FILE&) { return Repeated[Index++]; });
  return {};
}

Result<Vector<bool>> FindRepeatedNames(std::span<const StringView> Names) {
  auto PathOf = [](StringView Name) { return Name.substr(MappingNameOf(Name).size()); };
  Vector<const StringView*> Sorted;
  TRY(Sorted.Reserve(Names.size()));
  for (const StringView& Name : Names) TRY(Sorted.Append(&Name));
  std::sort(Sorted.begin(), Sorted.end(), [&](const StringView* Left, const StringView* Right) {
    int Order = CompareStringsIgnoringCase(*Left, *Right);
    if (Order == 0) Order = PathOf(*Left).compare(PathOf(*Right));
    return Order != 0 ? Order < 0 : Left < Right;
  });

  auto Repeated = TRY(Vector<bool>::OfSize(Names.size()));
  for (size_t Index = 1; Index < Sorted.size(); ++Index) {
    StringView Earlier = *Sorted[Index - 1], Name = *Sorted[Index];
    Repeated[Sorted[Index] - Names.data()] = IsSameTextIgnoringCase(Earlier, Name) && PathOf(Earlier) == PathOf(Name);
  }
  return Repeated;
}
