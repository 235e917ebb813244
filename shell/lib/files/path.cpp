// The text of shell paths, and the tests of what they name.
#include "shell/lib/files/path.h"

#include <algorithm>

#include "shell/lib/environment.h"
#include "shell/lib/files/file_list.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/collation.h"

namespace {

// Of each run of characters that equals Pattern, erases all but the first.
void CollapseAll(String& Path, StringView Pattern) {
  for (size_t At = 0; (At = Path.View().find(Pattern, At)) != NotFound;) Path.Erase(At + 1, Pattern.size() - 1);
}

// Takes out each ".." with the item before it. Those that lead a relative path stay, and the root is its own parent.
void CancelParentItems(String& Path) {
  constexpr StringView Parent = u"\\..";
  for (size_t At = 0; (At = Path.View().find(Parent, At)) != NotFound;) {
    size_t End = At + Parent.size();
    size_t Start = Path.View().substr(0, At).find_last_of(u"\\:") + 1;
    StringView Item = Path.View().substr(Start, At - Start);
    if ((End < Path.size() && Path[End] != u'\\') || Item == u"..") {
      At = End;
    } else if (Item.empty()) {
      Path.Erase(At + 1, Parent.size());
    } else {
      Path.Erase(Start, Item == u"." ? At + 1 - Start : End + 1 - Start);
      At = Start > 0 ? Start - 1 : 0;
      if (Path.empty()) Ignore(Path.Append(u'.'));  // there is room for it
    }
  }
}

// Says no where the answer is not known, unless memory is what lacks: the search would then find the wrong file.
Result<bool> IsRegularFile(StringView Path) {
  auto Opened = OpenFileByPathText(Path);
  EFI_STATUS Status = Opened ? TestDirectoryHandle(*Opened).Status() : Opened.error();
  if (Status == EFI_OUT_OF_RESOURCES) return Status;
  return Opened && Status == EFI_NOT_FOUND;
}

}  // namespace

void NormalizeFilePath(String& Path) {
  for (char16_t& Character : Path)
    if (Character == u'/') Character = u'\\';
  CollapseAll(Path, u"\\\\");
  CollapseAll(Path, u"\\.\\");
  if (Path.View().ends_with(u"\\.")) Path.Truncate(Path.size() - 1);
  CancelParentItems(Path);
}

Result<String> NormalizedPath(StringView Path) {
  auto Copy = TRY(String::From(Path));
  NormalizeFilePath(Copy);
  return Copy;
}

bool StripLastPathItem(StringView& Path) {
  for (size_t Start = Path.size(); Start-- > 1;) {
    if (Path[Start - 1] != u'\\' && (Path[Start - 1] != u':' || Path[Start] == u'\\')) continue;
    Path = Path.substr(0, Start);
    return true;
  }
  return false;
}

bool StripLastPathItem(String& Path) {
  StringView Rest = Path;
  bool Stripped = StripLastPathItem(Rest);
  Path.Truncate(Rest.size());
  return Stripped;
}

Result<> CheckTreeDepth(StringView Path) {
  constexpr ptrdiff_t MaxDepth = 128;
  return std::ranges::count(Path, u'\\') > MaxDepth ? EFI_VOLUME_CORRUPTED : EFI_SUCCESS;
}

Result<String> JoinPath(StringView Directory, StringView Name) {
  return Concatenate({TrimEnd(Directory, u"\\"), u"\\", TrimStart(Name, u"\\")});
}

Result<String> MakeAbsolutePath(StringView Path) {
  if (Path.contains(u':')) return String::From(Path);
  auto Current = TRY(QueryCurrentDirectory());
  if (!Current.View().contains(u':')) return EFI_NOT_FOUND;
  return JoinPath(Path.starts_with(u'\\') ? MappingNameOf(Current) : Current.View(), Path);
}

Result<String> CopyStringWithoutQuotes(StringView Text) {
  String Copy;
  TRY(Copy.Reserve(Text.size()));
  while (!Text.empty()) TRY(Copy.Append(TakeField(Text, u'"')));
  return Copy;
}

Result<String> ResolveTypedPath(StringView Typed) {
  auto Path = TRY(CopyStringWithoutQuotes(Typed));
  NormalizeFilePath(Path);
  return NormalizedPath(TRY(MakeAbsolutePath(Path)));
}

Result<> CheckFileExists(StringView Pattern) {
  // Opening a name is quicker than reading every directory above it.
  auto Path = TRY(ResolveTypedPath(Pattern));
  auto Opened = OpenFileByPathText(Path);
  return Opened || !HasWildcards(Path) ? Opened.Status() : FindFilesMatchingPattern(Path).Status();
}

Result<> CheckPathIsFile(StringView Path) {
  EFI_STATUS Status = TestDirectoryHandle(TRY(OpenFileByPathText(Path))).Status();
  if (Status == EFI_OUT_OF_RESOURCES) return Status;
  return Status == EFI_SUCCESS ? EFI_NOT_FOUND : EFI_SUCCESS;
}

Result<> CheckPathIsDirectory(StringView Path) {
  auto Opened = OpenFileByPathText(Path);
  if (Opened) {
    EFI_STATUS Status = TestDirectoryHandle(*Opened).Status();
    return Status == EFI_INVALID_PARAMETER ? EFI_NOT_FOUND : Status;
  }
  // A bare "fs0" would name a mapping too, and `cp a.txt fs0` is to make a file.
  StringView Mapping = MappingNameOf(Path);
  StringView Rest = Path.substr(Mapping.size());
  bool IsRoot = (Rest.empty() || Rest == u"\\") && FindDeviceMapping(Mapping);
  return IsRoot ? EFI_SUCCESS : Opened.error();
}

Result<String> FindFileInSearchPath(StringView Name) {
  if (TRY(IsRegularFile(Name))) return String::From(Name);

  String Directories;
  for (StringView Variable : {u"cwd", u"path"})
    if (auto* Entry = FindShellVariable(Variable)) Directories = TRY(Concatenate({Directories, u";", Entry->Value}));
  for (StringView Rest = Directories; !Rest.empty();) {
    StringView Directory = TakeField(Rest, u';');
    if (Directory.empty()) continue;
    auto Candidate = TRY(JoinPath(Directory, Name));
    if (TRY(IsRegularFile(Candidate))) return Candidate;
  }
  return EFI_NOT_FOUND;
}
