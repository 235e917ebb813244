// Compares paths by their volumes and by the names that the directories hold.
#include "shell/commands/basic/files/identity.h"

#include "platform/base/protocol.h"
#include "shell/commands/basic/files/entries.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/files/replace_file.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

EFI_HANDLE VolumeOf(StringView Path) {
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(MappingNameOf(Path));
  return Mapping ? OrEmpty(LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Mapping->Device)).Handle : nullptr;
}

// FAT knows a file also by a short name, and with dots or blanks behind its name. This is the path, with a separator
// behind each item, in the names that the directories hold; so spelt, two paths are compared exactly, as a file system
// may hold names that differ only in case.
Result<String> SpellAsStored(StringView Path) {
  auto Stored = TRY(JoinPath(MappingNameOf(Path), {}));
  for (StringView Rest = PathOnVolume(Path); !Rest.empty();) {
    StringView Item = TakeField(Rest, u'\\');
    auto Info = TRY(Tolerate(LookUpFile(TRY(JoinPath(Stored, Item)))));
    Stored = TRY(Concatenate({Stored, Info ? Info.Name() : Item, u"\\"}));
  }
  Stored.Erase(0, MappingNameOf(Path).size());
  return Stored;
}

Result<bool> LookAlike(StringView LeftPath, StringView RightPath) {
  if (PathOnVolume(LeftPath).empty() || !IsSameTextIgnoringCase(LastItemOf(LeftPath), LastItemOf(RightPath)))
    return false;
  auto Left = TRY(Tolerate(LookUpFile(LeftPath)));
  auto Right = TRY(Tolerate(LookUpFile(RightPath)));
  return Left && Right && Left->FileSize == Right->FileSize &&
         IsSameFileTime(Left->ModificationTime, Right->ModificationTime);
}

}  // namespace

bool IsSameVolume(StringView Left, StringView Right) { return VolumeOf(Left) == VolumeOf(Right); }

Result<bool> IsAtOrBelow(StringView Path, StringView Top) {
  if (!IsSameVolume(Path, Top)) return false;
  auto Start = TRY(SpellAsStored(Top));
  return TRY(SpellAsStored(Path)).View().starts_with(Start.View());
}

Result<bool> HoldsCurrentDirectory(StringView Path) {
  auto Current = QueryCurrentDirectory();
  if (Current.Status() == EFI_NOT_FOUND) return false;
  return IsAtOrBelow(TRY(Current), Path);
}

Result<bool> IsSharedByTwoVolumes(StringView Writable, StringView Other) {
  if (!TRY(LookAlike(Writable, Other)) || IsSameVolume(Writable, Other)) return false;
  auto MarkPath = TRY(FindUnusedName(Writable, u"same"));
  StripLastPathItem(Other);
  auto Reflection = TRY(JoinPath(Other, LastItemOf(MarkPath)));
  if (TRY(LookUpFile(Reflection))) return false;
  auto Mark = TRY(FileReplacement::Begin(MarkPath));  // never committed, and so taken back
  return static_cast<bool>(TRY(LookUpFile(Reflection)));
}
