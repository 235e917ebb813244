// The Linux calls behind a folder volume.
#include "firmware/host/storage/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "firmware/host/text.h"

namespace {

constexpr size_t LongestName = 255;
constexpr size_t LargeFolder = 200;  // entries; a smaller one is read anew for each search, so it is never out of date
constexpr uint64_t SectorSize = 512;
constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

constexpr char FactsKey[] = "user.corvane.facts";
constexpr char LabelKey[] = "user.corvane.label";

// Whether a file is read-only is in its mode instead.
struct FACTS_NOTE {
  uint64_t Attributes;
  EFI_TIME Created;
};

std::u16string Folded(std::u16string Name) {
  std::ranges::transform(Name, Name.begin(), UpperCaseOf);
  return Name;
}

// Times are local, as the machine's clock is.
EFI_TIME TimeOf(const statx_timestamp& Stamp) {
  time_t Seconds = Stamp.tv_sec;
  tm Fields{};
  localtime_r(&Seconds, &Fields);
  EFI_TIME Time{};
  Time.Year = Fields.tm_year + 1900;
  Time.Month = Fields.tm_mon + 1;
  Time.Day = Fields.tm_mday;
  Time.Hour = Fields.tm_hour;
  Time.Minute = Fields.tm_min;
  Time.Second = Fields.tm_sec;
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

time_t SecondsOf(const EFI_TIME& Time) {
  tm Fields{};
  Fields.tm_year = Time.Year - 1900;
  Fields.tm_mon = Time.Month - 1;
  Fields.tm_mday = Time.Day;
  Fields.tm_hour = Time.Hour;
  Fields.tm_min = Time.Minute;
  Fields.tm_sec = Time.Second;
  Fields.tm_isdst = -1;
  return mktime(&Fields);
}

timespec TimeIfChanged(const EFI_TIME& Old, const EFI_TIME& New) {
  return {SecondsOf(New), SecondsOf(Old) == SecondsOf(New) ? UTIME_OMIT : 0};
}

Result<struct stat> StatusOfPath(const std::string& Path) {
  struct stat Status;
  TRY(CheckCall(lstat(Path.c_str(), &Status)));
  return Status;
}

}  // namespace

bool IsFatName(StringView Name) {
  auto IsForbidden = [](char16_t Character) {
    return Character < u' ' || StringView{u"\"*/:<>?\\|\uFFFD"}.contains(Character);
  };
  return !Name.empty() && Name.size() <= LongestName && Name != u"." && Name != u".." &&
         std::ranges::none_of(Name, IsForbidden);
}

// The last name makes the root a folder, even where the user named a link to it.
HostFolder::HostFolder(const std::string& Folder) : Root(Folder + "/.") {}

Result<FOLDER_ENTRY> HostFolder::Find(const std::string& Folder, StringView Name) {
  if (!IsFatName(Name)) return EFI_NOT_FOUND;
  auto Entry = FindExactly(Folder + '/' + ToUtf8(Name));
  if (Entry.Status() != EFI_NOT_FOUND) return Entry;
  return FindExactly(Folder + '/' + TRY(FindSpelling(Folder, Name)));
}

Result<FOLDER_ENTRY> HostFolder::FindExactly(const std::string& Path) const {
  mode_t Mode = TRY(StatusOfPath(Root + Path)).st_mode;
  if (!S_ISREG(Mode) && !S_ISDIR(Mode)) return EFI_NOT_FOUND;
  return FOLDER_ENTRY{Path, S_ISDIR(Mode)};
}

Result<std::string> HostFolder::FindSpelling(const std::string& Folder, StringView Name) {
  NAME_INDEX Fresh;
  NAME_INDEX* Index = CurrentIndex(Folder);
  if (!Index) {
    Fresh.Changed = TRY(StatusOfPath(Root + Folder)).st_ctim;
    for (const std::string& Spelling : TRY(ListNames(Folder))) Fresh.Names.emplace(Folded(ToUcs2(Spelling)), Spelling);
    Index = Fresh.Names.size() < LargeFolder ? &Fresh : &(Indexes[Folder] = std::move(Fresh));
  }
  auto Found = Index->Names.find(Folded(std::u16string{Name}));
  if (Found == Index->Names.end()) return EFI_NOT_FOUND;
  return Found->second;
}

HostFolder::NAME_INDEX* HostFolder::CurrentIndex(const std::string& Folder) {
  auto Found = Indexes.find(Folder);
  if (Found == Indexes.end()) return nullptr;
  timespec Indexed = Found->second.Changed;
  timespec Changed = OrEmpty(StatusOfPath(Root + Folder)).st_ctim;
  if (Changed.tv_sec == Indexed.tv_sec && Changed.tv_nsec == Indexed.tv_nsec) return &Found->second;
  Indexes.erase(Found);
  return nullptr;
}

// Makes a call that removes a path, adds one or both, and keeps the indexes of their folders current.
Result<> HostFolder::ChangeNames(const std::string& Removed, const std::string& Added, const auto& Call) {
  NAME_INDEX* Losing = Removed.empty() ? nullptr : CurrentIndex(ParentOf(Removed));
  bool SameFolder = !Removed.empty() && !Added.empty() && ParentOf(Removed) == ParentOf(Added);
  NAME_INDEX* Gaining = SameFolder ? Losing : Added.empty() ? nullptr : CurrentIndex(ParentOf(Added));
  TRY(CheckCall(Call()));
  if (Losing) {
    Losing->Names.erase(Folded(ToUcs2(NameOf(Removed))));
    Losing->Changed = OrEmpty(StatusOfPath(Root + ParentOf(Removed))).st_ctim;
  }
  if (Gaining) {
    Gaining->Names.emplace(Folded(ToUcs2(NameOf(Added))), NameOf(Added));
    Gaining->Changed = OrEmpty(StatusOfPath(Root + ParentOf(Added))).st_ctim;
  }
  return {};
}

Result<std::vector<std::string>> HostFolder::ListNames(const std::string& Folder) const {
  DIR* Listing = opendir((Root + Folder).c_str());
  if (!Listing) return StatusOfError();
  std::vector<std::string> Names;
  while (const dirent* Entry = readdir(Listing))
    if (IsFatName(ToUcs2(Entry->d_name))) Names.emplace_back(Entry->d_name);
  closedir(Listing);
  std::ranges::sort(Names);
  return Names;
}

Result<FILE_FACTS> HostFolder::Describe(const std::string& Path) const {
  struct statx Status;
  TRY(CheckCall(statx(AT_FDCWD, (Root + Path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &Status)));
  bool IsFolder = S_ISDIR(Status.stx_mode);
  if (!IsFolder && !S_ISREG(Status.stx_mode)) return EFI_NOT_FOUND;

  FACTS_NOTE Note{IsFolder ? 0 : EFI_FILE_ARCHIVE,
                  TimeOf(Status.stx_mask & STATX_BTIME ? Status.stx_btime : Status.stx_mtime)};
  Note = ReadAt<FACTS_NOTE>(BytesOf(ReadNote(Path, Status.stx_ino, FactsKey))).value_or(Note);
  uint64_t Attributes =
      Note.Attributes & EFI_FILE_VALID_ATTR & ~(IsFolder ? 0 : EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY);
  if (IsFolder) Attributes |= EFI_FILE_DIRECTORY;
  if (!IsFolder && !(Status.stx_mode & S_IWUSR)) Attributes |= EFI_FILE_READ_ONLY;
  uint64_t Size = IsFolder ? 0 : Status.stx_size;
  return FILE_FACTS{
      Size, AlignUp(Size, SectorSize), Note.Created, TimeOf(Status.stx_atime), TimeOf(Status.stx_mtime), Attributes};
}

Result<Descriptor> HostFolder::Open(const std::string& Path, bool ForWriting) const {
  Descriptor Opened{
      open((Root + Path).c_str(), (ForWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  TRY(CheckCall(Opened.Get()));
  return Opened;
}

Result<> HostFolder::Create(const std::string& Path, bool IsFolder) {
  std::string Whole = Root + Path;
  return ChangeNames({}, Path, [&] {
    if (IsFolder) return mkdir(Whole.c_str(), ACCESSPERMS);
    int Created = open(Whole.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    return Created < 0 ? Created : close(Created);
  });
}

Result<> HostFolder::Remove(const std::string& Path) {
  uint64_t Inode = TRY(StatusOfPath(Root + Path)).st_ino;
  TRY(ChangeNames(Path, {}, [&] { return remove((Root + Path).c_str()); }));
  PassingNotes.erase({Inode, FactsKey});
  return {};
}

Result<> HostFolder::Rename(const std::string& From, const std::string& To) {
  if (StatusOfPath(Root + To)) return EFI_ACCESS_DENIED;  // also by something that the volume does not show
  return ChangeNames(From, To, [&] { return rename((Root + From).c_str(), (Root + To).c_str()); });
}

Result<> HostFolder::Change(const std::string& Path, const FILE_FACTS& Old, const FILE_FACTS& New) {
  if (New.Attributes != Old.Attributes || SecondsOf(New.Created) != SecondsOf(Old.Created))
    TRY(ChangeAttributes(Path, New));
  timespec Times[] = {TimeIfChanged(Old.Accessed, New.Accessed), TimeIfChanged(Old.Modified, New.Modified)};
  return CheckCall(utimensat(AT_FDCWD, (Root + Path).c_str(), Times, AT_SYMLINK_NOFOLLOW));
}

// Only a file that can be written takes a note, so the mode is set last.
Result<> HostFolder::ChangeAttributes(const std::string& Path, const FILE_FACTS& New) {
  std::string Whole = Root + Path;
  mode_t Mode = TRY(StatusOfPath(Whole)).st_mode;
  if (S_ISREG(Mode) && !(Mode & S_IWUSR)) TRY(CheckCall(chmod(Whole.c_str(), Mode | S_IWUSR)));
  FACTS_NOTE Note{New.Attributes, New.Created};
  WriteNote(Path, FactsKey, {reinterpret_cast<const char*>(&Note), sizeof Note});
  if (S_ISREG(Mode) && New.Attributes & EFI_FILE_READ_ONLY) return CheckCall(chmod(Whole.c_str(), Mode & ~WriteBits));
  return {};
}

std::string HostFolder::ReadNote(const std::string& Path, uint64_t Inode, const char* Key) const {
  if (auto Passing = PassingNotes.find({Inode, Key}); Passing != PassingNotes.end()) return Passing->second;
  char Value[256];
  ssize_t Size = lgetxattr((Root + Path).c_str(), Key, Value, sizeof Value);
  return {Value, static_cast<size_t>(std::max<ssize_t>(Size, 0))};
}

void HostFolder::WriteNote(const std::string& Path, const char* Key, std::string_view Value) {
  uint64_t Inode = OrEmpty(StatusOfPath(Root + Path)).st_ino;
  if (lsetxattr((Root + Path).c_str(), Key, Value.data(), Value.size(), 0) == 0) {
    PassingNotes.erase({Inode, Key});
  } else {
    PassingNotes[{Inode, Key}] = Value;
  }
}

std::u16string HostFolder::Label() const { return ToUcs2(ReadNote({}, OrEmpty(StatusOfPath(Root)).st_ino, LabelKey)); }

void HostFolder::SetLabel(StringView Text) { WriteNote({}, LabelKey, ToUtf8(Text)); }

Result<SPACE> HostFolder::Space() const {
  struct statvfs Status;
  TRY(CheckCall(statvfs(Root.c_str(), &Status)));
  return SPACE{Status.f_blocks * Status.f_frsize, Status.f_bavail * Status.f_frsize};
}

uint64_t HostFolder::BytesInFiles() const {
  uint64_t Sum = 0;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator{Root, Error})
    if (Entry.is_regular_file(Error) && !Entry.is_symlink(Error)) Sum += Entry.file_size(Error);
  return Sum;
}
