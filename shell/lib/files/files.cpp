// Opens files, and remembers on which mapping each open one lies.
#include "shell/lib/files/files.h"

#include "platform/base/protocol.h"
#include "shell/lib/binding.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"

namespace {

struct OPEN_FILE_PATH : ListNode<> {
  SHELL_FILE_HANDLE FileHandle = nullptr;
  String Path;
};

// Spread by handle, as a pattern may open thousands of files at once.
constexpr size_t PathListCount = 61;
constinit OwningList<OPEN_FILE_PATH> OpenFilePaths[PathListCount];

OwningList<OPEN_FILE_PATH>& PathListFor(SHELL_FILE_HANDLE Handle) {
  return OpenFilePaths[reinterpret_cast<uintptr_t>(Handle) % PathListCount];
}

OPEN_FILE_PATH* FindRecord(SHELL_FILE_HANDLE Handle) {
  return PathListFor(Handle).FindIf([Handle](const OPEN_FILE_PATH& Record) { return Record.FileHandle == Handle; });
}

// Made before the file is opened, so that nothing can fail once a file was created.
Result<Owned<OPEN_FILE_PATH>> PrepareRecord(EFI_HANDLE Volume) {
  auto Device = DevicePathOf(Volume);
  if (!Device || !HasProtocol(Volume, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid)) return EFI_NOT_FOUND;
  auto Record = TRY(Make<OPEN_FILE_PATH>());
  if (auto* Mapping = FindFirstMappingOf(*Device)) Record->Path = TRY(String::From(Mapping->Name));
  return Record;
}

ShellFile RememberOpenFilePath(File Opened, Owned<OPEN_FILE_PATH> Record) {
  ForgetOpenFilePath(Opened.Get());  // an image may have closed an earlier file at this address behind our back
  Record->FileHandle = Opened.Get();
  PathListFor(Opened.Get()).Prepend(std::move(Record));
  return ShellFile{Opened.Release()};
}

Result<File> OpenIntermediateDirectory(const File& Parent, StringView Name, uint64_t Mode) {
  auto Existing = Parent.Open(Name, Mode & ~EFI_FILE_MODE_CREATE);
  if (Existing || !(Mode & EFI_FILE_MODE_CREATE)) return Existing;
  return Parent.Open(Name, Mode, EFI_FILE_DIRECTORY);
}

Result<> ApplyAttributes(const File& Opened, uint64_t Attributes) {
  auto Info = Opened.Info();
  if (Info.Status() == EFI_OUT_OF_RESOURCES) return Info.error();
  if (!Info || (*Info)->Attribute == Attributes) return {};  // "NUL" and its like have none
  (*Info)->Attribute = Attributes;
  return Opened.SetInfo(**Info);
}

}  // namespace

ShellFile& ShellFile::operator=(ShellFile&& Other) {
  Ignore(Close());
  File::operator=(std::move(Other));
  return *this;
}

Result<> ShellFile::Close() {
  // ">i" lends the command's standard input out, which is the line runner's to close.
  if (ShellParameters && Get() == ShellParameters->StdIn) Release();
  if (*this) ForgetOpenFilePath(Get());
  return File::Close();
}

Result<> ShellFile::Delete() {
  ForgetOpenFilePath(Get());
  return File::Delete();
}

Result<ShellFile> OpenFileByPathText(StringView Path, uint64_t Mode, uint64_t Attributes) {
  bool Creates = Mode & EFI_FILE_MODE_CREATE;
  if (Creates && (Attributes & EFI_FILE_DIRECTORY)) return MakeDirectoryByPath(Path);
  if (Creates) TRY(MakeParentDirectory(Path));

  TerminatedText Name;
  TRY(Name.Assign(Path));
  SHELL_FILE_HANDLE Handle = nullptr;
  TRY(ShellProtocol->OpenFileByName(Name.CStr(), &Handle, Mode));
  ShellFile Opened{Handle};
  if (Creates) TRY(ApplyAttributes(Opened, Attributes));
  return Opened;
}

Result<ShellFile> MakeDirectoryByPath(StringView Path) {
  return OpenFileAlongDevicePath(TRY(ToDevicePath(Path)), OpenToCreate, EFI_FILE_DIRECTORY);
}

Result<> MakeParentDirectory(StringView Path) {
  auto Parent = TRY(NormalizedPath(Path));
  if (StripLastPathItem(Parent) && TrimEnd(Parent, u"\\") != MappingNameOf(Parent))
    Ignore(MakeDirectoryByPath(TrimEnd(Parent, u"\\")));
  return {};
}

bool IsSameFileTime(const EFI_TIME& Left, const EFI_TIME& Right) {
  return Left.Year == Right.Year && Left.Month == Right.Month && Left.Day == Right.Day && Left.Hour == Right.Hour &&
         Left.Minute == Right.Minute && Left.Second / 2 == Right.Second / 2;
}

Result<uint64_t> QueryOpenFileSize(const File& Opened) {
  auto Info = Opened.Info();
  if (!Info) return Info.error() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_DEVICE_ERROR;
  return (*Info)->FileSize;
}

Result<> TestDirectoryHandle(const File& Opened) {
  if (!Opened) return EFI_INVALID_PARAMETER;
  auto Info = Opened.Info();
  if (!Info) return Info.error() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_INVALID_PARAMETER;
  return Info->IsDirectory() ? EFI_SUCCESS : EFI_NOT_FOUND;
}

Result<ShellFile> OpenVolumeRoot(EFI_HANDLE Volume) {
  auto Record = TRY(PrepareRecord(Volume));
  auto Root = TRY(File::OpenRoot(Volume));
  return RememberOpenFilePath(std::move(Root), std::move(Record));
}

Result<ShellFile> OpenFileAlongDevicePath(DevicePathView Path, uint64_t Mode, uint64_t Attributes) {
  auto [Volume, Names] = TRY(LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Path));
  auto Record = TRY(PrepareRecord(Volume));
  auto Current = TRY(File::OpenRoot(Volume));
  for (DeviceNode Node : Names) {
    if (!Node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return EFI_UNSUPPORTED;
    auto Text = TRY(TextFromBytes(Node.Data()));
    StringView Name = Text.empty() ? u"\\" : Text.View();
    bool Last = Names.After(Node).empty();
    Current = TRY(Last ? Current.Open(Name, Mode, Attributes) : OpenIntermediateDirectory(Current, Name, Mode));
  }
  return RememberOpenFilePath(std::move(Current), std::move(Record));
}

StringView GetOpenFilePath(SHELL_FILE_HANDLE Handle) {
  const OPEN_FILE_PATH* Record = FindRecord(Handle);
  return Record ? Record->Path.View() : StringView{};
}

void ForgetOpenFilePath(SHELL_FILE_HANDLE Handle) {
  if (OPEN_FILE_PATH* Record = FindRecord(Handle)) PathListFor(Handle).Remove(*Record);
}

void ReleaseOpenFilePaths() {
  for (auto& Records : OpenFilePaths) Records.Clear();
}
