// File names are tried on the volume itself, which alone knows what it accepts.
#include "shell/debug/editor/files.h"

#include "platform/base/format.h"
#include "shell/lib/binding.h"
#include "shell/lib/files/path.h"

namespace {

constexpr size_t LongestItem = 255;
constexpr size_t MaxNewFiles = 0x10000;

// What a save would make first: the file's own directory where that is missing, else the file.
Result<String> FindFirstMissingItem(StringView Name) {
  auto Path = TRY(NormalizedPath(TRY(MakeAbsolutePath(Name))));
  StringView Parent = Path;
  StripLastPathItem(Parent);
  Parent = TrimEnd(Parent, u"\\");
  if (Parent != MappingNameOf(Parent) && OpenFileByPathText(Parent).Status() == EFI_NOT_FOUND)
    Path.Truncate(Parent.size());
  return Path;
}

}  // namespace

bool CheckEditorFileName(StringView Name) {
  size_t ItemLength = Name.size() - (Name.find_last_of(u"\\:") + 1);
  for (char16_t Character : Name)
    if (Character < u' ' || StringView{u"\"*/<>?|"}.contains(Character)) return false;
  return ItemLength >= 1 && ItemLength <= LongestItem;
}

Result<String> MakeNewFileName(StringView Extension) {
  for (size_t Counter = 0; Counter < MaxNewFiles; ++Counter) {
    auto Name = TRY(Format(u"NewFile%d.%s", Counter, Extension));
    EFI_STATUS Status = OpenFileByPathText(Name).Status();
    if (Status == EFI_OUT_OF_RESOURCES) return Status;
    if (Failed(Status)) return Name;  // what is wrong with the volume shows when the file is loaded
  }
  return EFI_NOT_FOUND;
}

Result<uint64_t> QueryFileAttributes(StringView Name) { return TRY(TRY(OpenFileByPathText(Name)).Info())->Attribute; }

// Creating the file itself would make its missing directory too, which would stay if the file is never saved.
Result<> TestNewFileName(StringView Name) {
  auto Missing = TRY(FindFirstMissingItem(Name));
  // What is deleted below must be ours, also where the name was spelled in a way that the volume did not find.
  if (EFI_STATUS Status = OpenFileByPathText(Missing).Status(); Status != EFI_NOT_FOUND)
    return Failed(Status) ? Status : EFI_INVALID_PARAMETER;
  SHELL_FILE_HANDLE Probe = nullptr;
  TRY(ShellProtocol->CreateFile(Missing.CStr(), 0, &Probe));
  return ShellFile{Probe}.Delete();
}
