// Reading volumes and folders for the file explorer.
#include "frontpage/file_explorer/entries.h"

#include "frontpage/file_explorer_text.h"
#include "frontpage/path_text.h"
#include "platform/base/file.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"

namespace {

using namespace ExplorerText;

constexpr StringView Separator = u"\\";
constexpr StringView FileTypeFilter = u".efi";

struct VOLUME_LABEL {
  String Text;
  EFI_STRING_ID StandIn = 0;  // for a volume without one: the text shown in its place
};

Result<VOLUME_LABEL> ReadVolumeLabel(const File& Root) {
  auto Stored = Root.ReadInformation(EFI_FILE_SYSTEM_VOLUME_LABEL::Guid);
  if (!Stored && Stored.Status() != EFI_OUT_OF_RESOURCES) return VOLUME_LABEL{.StandIn = NoFileSystemInfo};
  auto Label = TRY(TextFromBytes(TRY(Stored)));
  if (Label.empty()) return VOLUME_LABEL{.StandIn = NoVolumeLabel};
  return VOLUME_LABEL{std::move(Label)};
}

bool PassesFilter(StringView Name) {
  size_t Dot = Name.rfind(u'.');
  if (Dot == NotFound || Dot == 0) return true;
  StringView Extension = Name.substr(Dot);
  return EqualIgnoringAsciiCase(Extension, FileTypeFilter.substr(0, Extension.size()));
}

Result<FILE_ENTRY> DescribeEntry(const FILE_ENTRY& Directory, const FileInfo& Info) {
  FILE_ENTRY Entry{.Volume = Directory.Volume, .IsDirectory = Info.IsDirectory()};
  Entry.FullName = TRY(JoinAndNormalizePath(Directory.FullName, Info.Name()));
  Entry.DisplayText = TRY(Format(Entry.IsDirectory ? "<%s>" : "%s", Info.Name()));
  return Entry;
}

}  // namespace

Result<Vector<FILE_ENTRY>> ListVolumes() {
  Vector<FILE_ENTRY> Volumes;
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid))) {
    auto Path = DevicePathOf(Handle);
    auto Root = File::OpenRoot(Handle);
    if (!Path || !Root) continue;
    auto Label = TRY(ReadVolumeLabel(*Root));
    auto Text = TRY(Format("%s, [%s]", Label.Text, TRY(DescribePath(*Path))));
    TRY(Volumes.Append({Handle, TRY(String::From(Separator)), true, std::move(Text), Label.StandIn}));
  }
  return Volumes;
}

Result<Vector<FILE_ENTRY>> ListDirectory(const FILE_ENTRY& Directory) {
  auto Opened = TRY(TRY(File::OpenRoot(Directory.Volume)).Open(Directory.FullName, EFI_FILE_MODE_READ));
  Vector<FILE_ENTRY> Entries;
  size_t Folders = 0;
  while (true) {
    // What could be read of a damaged folder is still worth showing.
    auto Next = Opened.ReadEntry();
    if (Next.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
    if (!Next || !*Next) return Entries;
    if (Next->IsDirectory() || PassesFilter(Next->Name()))
      TRY(Entries.Insert(Next->IsDirectory() ? Folders++ : Entries.size(), TRY(DescribeEntry(Directory, *Next))));
  }
}

Result<String> JoinAndNormalizePath(StringView Directory, StringView Name) {
  auto Joined = TRY(Concatenate({Directory, Separator, Name}));
  String Path;
  for (StringView Rest = Joined; !Rest.empty();) {
    StringView Component = TakeField(Rest, u'\\');
    bool Folds = !Rest.empty();
    if (Component.empty() || (Folds && Component == u".")) continue;
    if (Folds && Component == u"..") {
      if (!Path.empty()) Path.Truncate(Path.View().rfind(Separator));
    } else {
      TRY(AppendFormat(Path, "\\%s", Component));
    }
  }
  return Path;
}

Result<DevicePath> CreateFileOrFolder(const FILE_ENTRY& Directory, StringView Name, bool IsFolder) {
  constexpr uint64_t Mode = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
  auto FullName = TRY(JoinAndNormalizePath(Directory.FullName, Name));
  auto Made = TRY(TRY(File::OpenRoot(Directory.Volume)).Open(FullName, Mode, IsFolder ? EFI_FILE_DIRECTORY : 0));
  if (TRY(Made.Info()).IsDirectory() != IsFolder) return EFI_ACCESS_DENIED;  // the other kind has that name
  TRY(Made.Close());
  return DevicePathOfFile(Directory.Volume, FullName);
}
