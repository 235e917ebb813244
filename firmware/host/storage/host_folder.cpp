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

// Shows a Linux folder as FAT would: names match without regard to case, links and special files
// are left out, and attributes that Linux lacks are kept in extended attributes, or in
// PassingNotes where those cannot be written. Find tries the exact spelling, then those that
// differ in case, using an index that is cached for large folders. Create, Remove and Rename go
// through ChangeNames, which makes the Linux call and then updates the indexes and GivenUp, the
// spellings that went while a twin stayed. Paths are relative to Root: empty for the root itself,
// otherwise starting with a slash.
constexpr size_t LongestName = 255;
constexpr size_t LargeFolder = 200;  // entries; a smaller one is read anew for each search, so it is never out of date
constexpr uint64_t SectorSize = 512;
// Making a file read-only clears all three bits, but the owner's bit alone decides whether it is
// shown as read-only.
constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

constexpr char FactsKey[] = "user.corvane.facts";
constexpr char LabelKey[] = "user.corvane.label";

// Whether a file is read-only is in its mode instead.
struct FACTS_NOTE {
  // The struct is stored byte for byte, so changing its fields or their order would make existing
  // notes unreadable or wrong.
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
  // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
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
  // Lets mktime find out whether daylight saving applies on that date; a fixed 0 would put summer
  // times an hour off.
  Fields.tm_isdst = -1;
  return mktime(&Fields);
}

timespec TimeIfChanged(const EFI_TIME& Old, const EFI_TIME& New) {
  // An EFI time made by TimeOf has lost the nanoseconds, so writing an unchanged one back would
  // alter the file's stamp. UTIME_OMIT leaves it as it is.
  return {SecondsOf(New), SecondsOf(Old) == SecondsOf(New) ? UTIME_OMIT : 0};
}

Result<struct stat> StatusOfPath(const std::string& Path) {
  struct stat Status;
  // lstat looks at a link itself rather than at its target, so links can be told apart and left
  // out.
  TRY(CheckCall(lstat(Path.c_str(), &Status)));
  return Status;
}

// Nothing where nothing is there.
Result<std::optional<mode_t>> TypeAt(const std::string& Path) {
  auto Status = StatusOfPath(Path);
  // Only absence counts as nothing; other errors are passed on.
  if (Status.Status() == EFI_NOT_FOUND) return std::nullopt;
  return TRY(Status).st_mode & S_IFMT;
}

bool IsSeenType(mode_t Type) { return S_ISREG(Type) || S_ISDIR(Type); }

}  // namespace

bool IsFatName(StringView Name) {
  auto IsForbidden = [](char16_t Character) {
    // U+FFFD is Unicode's replacement character, so a name in which it stands for something
    // unreadable is refused too.
    return Character < u' ' || StringView{u"\"*/:<>?\\|\uFFFD"}.contains(Character);
  };
  return !Name.empty() && Name.size() <= LongestName && Name != u"." && Name != u".." &&
         std::ranges::none_of(Name, IsForbidden);
}

Result<std::vector<LINUX_ENTRY>> ListLinuxEntries(const std::string& Folder) {
  DIR* Listing = opendir(Folder.c_str());
  if (!Listing) return StatusOfError();
  std::vector<LINUX_ENTRY> Entries;
  while (const dirent* Entry = readdir(Listing)) {
    // This view points into the listing's own buffer, which the next readdir may overwrite, so the
    // name is copied when it is stored.
    std::string_view Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    // Some file systems do not say in the listing.
    mode_t Type = DTTOIF(Entry->d_type);
    // An entry that has vanished meanwhile gets type 0, which WhyLeftOut counts as Other.
    if (Entry->d_type == DT_UNKNOWN) Type = OrEmpty(StatusOfPath(Folder + '/' + Entry->d_name)).st_mode & S_IFMT;
    Entries.push_back({std::string{Name}, Type});
  }
  closedir(Listing);
  return Entries;
}

std::optional<LEFT_OUT> WhyLeftOut(const LINUX_ENTRY& Entry) {
  if (S_ISLNK(Entry.Type)) return LEFT_OUT::Link;
  if (!IsSeenType(Entry.Type)) return LEFT_OUT::Other;
  if (!IsFatName(ToUcs2(Entry.Name))) return LEFT_OUT::Name;
  return {};
}

// The last name makes the root a folder, even where the user named a link to it.
HostFolder::HostFolder(const std::string& Folder) : Root(Folder + "/.") {}

Result<FOUND_NAME> HostFolder::Find(const std::string& Folder, StringView Name) {
  // Begins as an absent entry at the name as typed, which is the answer a create needs for a free
  // name.
  FOUND_NAME Found{{Folder + '/' + ToUtf8(Name), false}, false, std::u16string{Name}};
  if (!IsFatName(Name)) return Found;
  // An exact match costs one lstat and wins over spellings that differ in case.
  std::optional<mode_t> Type = TRY(TypeAt(Root + Found.Entry.Path));
  if (!Type) {
    std::string Meant = TRY(FindSpelling(Folder, Name));
    if (Meant.empty()) return Found;
    Found = {{Folder + '/' + Meant, false}, false, ToUcs2(Meant)};
    // Looked up again because the spelling may be one given up, where nothing is.
    Type = TRY(TypeAt(Root + Found.Entry.Path));
  }
  // What is there but not seen keeps its name, which a new entry then cannot take.
  if (!Type || !IsSeenType(*Type)) return Found;
  // The path has the spelling on disk, but the name stays as the caller typed it; a rename that
  // only changes case depends on this.
  return FOUND_NAME{{Found.Entry.Path, S_ISDIR(*Type)}, true, std::u16string{Name}};
}

// For a name that Linux does not have: the first of the names that differ from it only in case, seen or given up by a
// twin that is still seen, or the name itself where it was so given up. Empty where no seen name differs so.
Result<std::string> HostFolder::FindSpelling(const std::string& Folder, StringView Name) {
  std::vector<std::string> Spellings = TRY(FindTwins(Folder, Name));
  auto Given = GivenUp.find(Folder);
  if (Spellings.empty() || Given == GivenUp.end()) return Spellings.empty() ? std::string{} : Spellings.front();
  std::string Typed = ToUtf8(Name);
  // With "README" and "readme" in a folder, removing "README" must not make that name lead to
  // "readme". The typed name is returned instead, and Find sees that nothing is there.
  if (Given->second.contains(Typed)) return Typed;
  std::u16string Key = Folded(std::u16string{Name});
  for (const std::string& Spelling : Given->second)
    if (Folded(ToUcs2(Spelling)) == Key) Spellings.push_back(Spelling);
  // Given-up spellings take part, so "Readme" still means "README", which sorts before "readme",
  // even after "README" is gone.
  return std::ranges::min(Spellings);
}

// The seen names of a folder that are the name ignoring case, sorted.
Result<std::vector<std::string>> HostFolder::FindTwins(const std::string& Folder, StringView Name) {
  NAME_INDEX Fresh;
  NAME_INDEX* Index = CurrentIndex(Folder);
  if (!Index) {
    // The stamp is taken before the listing, so a change made during it leaves the index looking
    // old rather than current.
    Fresh.Changed = TRY(StatusOfPath(Root + Folder)).st_ctim;
    for (std::string& Spelling : TRY(ListNames(Folder))) Fresh.Names[Folded(ToUcs2(Spelling))].push_back(Spelling);
    // A small folder's index stays in the local Fresh, so the result has to be returned by value.
    Index = Fresh.Names.size() < LargeFolder ? &Fresh : &(Indexes[Folder] = std::move(Fresh));
  }
  auto Found = Index->Names.find(Folded(std::u16string{Name}));
  if (Found == Index->Names.end()) return std::vector<std::string>{};
  return Found->second;
}

HostFolder::NAME_INDEX* HostFolder::CurrentIndex(const std::string& Folder) {
  auto Found = Indexes.find(Folder);
  if (Found == Indexes.end()) return nullptr;
  timespec Indexed = Found->second.Changed;
  timespec Changed = OrEmpty(StatusOfPath(Root + Folder)).st_ctim;
  // Linux updates a folder's change time when a name in it is added, removed or renamed, so an
  // equal stamp means that the index still holds.
  if (Changed.tv_sec == Indexed.tv_sec && Changed.tv_nsec == Indexed.tv_nsec) return &Found->second;
  Indexes.erase(Found);
  return nullptr;
}

// Makes a call that removes a path, adds one or both, and keeps the indexes of their folders and the names given up
// current.
Result<> HostFolder::ChangeNames(const std::string& Removed, const std::string& Added, const auto& Call) {
  // Asked before the call, while the name itself still counts; more than one therefore means that
  // a twin will remain.
  bool LeavesTwin = !Removed.empty() && TRY(FindTwins(ParentOf(Removed), ToUcs2(NameOf(Removed)))).size() > 1;
  // Fetched before the call too, as the call changes the folder's stamp and would make the index
  // look stale.
  NAME_INDEX* Losing = Removed.empty() ? nullptr : CurrentIndex(ParentOf(Removed));
  bool SameFolder = !Removed.empty() && !Added.empty() && ParentOf(Removed) == ParentOf(Added);
  NAME_INDEX* Gaining = SameFolder ? Losing : Added.empty() ? nullptr : CurrentIndex(ParentOf(Added));
  // A failed call returns here, with indexes and given-up names untouched.
  TRY(CheckCall(Call()));
  if (Losing) {
    auto Twins = Losing->Names.find(Folded(ToUcs2(NameOf(Removed))));
    if (Twins != Losing->Names.end()) std::erase(Twins->second, NameOf(Removed));
    if (Twins != Losing->Names.end() && Twins->second.empty()) Losing->Names.erase(Twins);
    // Takes over the stamp that the call has just caused, so the updated index counts as current.
    Losing->Changed = OrEmpty(StatusOfPath(Root + ParentOf(Removed))).st_ctim;
  }
  if (Gaining) {
    std::vector<std::string>& Twins = Gaining->Names[Folded(ToUcs2(NameOf(Added)))];
    // Inserting at the upper bound keeps the spellings sorted, as they are after a full listing.
    Twins.insert(std::ranges::upper_bound(Twins, NameOf(Added)), NameOf(Added));
    Gaining->Changed = OrEmpty(StatusOfPath(Root + ParentOf(Added))).st_ctim;
  }
  if (!Removed.empty()) KeepGivenUp(Removed, LeavesTwin);
  if (Added.empty()) return {};
  if (auto Given = GivenUp.find(ParentOf(Added)); Given != GivenUp.end()) {
    // A name that exists again is no longer given up.
    Given->second.erase(NameOf(Added));
    if (Given->second.empty()) GivenUp.erase(Given);
  }
  return {};
}

// A name that goes while a twin stays is kept; one that was the last of its spellings takes those given up with it.
void HostFolder::KeepGivenUp(const std::string& Removed, bool LeavesTwin) {
  std::set<std::string>& Given = GivenUp[ParentOf(Removed)];
  if (LeavesTwin) {
    Given.insert(NameOf(Removed));
  } else {
    // With no twin left, no spelling can be mistaken for another, so all those of this name are
    // forgotten.
    std::u16string Key = Folded(ToUcs2(NameOf(Removed)));
    std::erase_if(Given, [&](const std::string& Spelling) { return Folded(ToUcs2(Spelling)) == Key; });
  }
  // The lookup above creates a set where there was none; an empty one is dropped again.
  if (Given.empty()) GivenUp.erase(ParentOf(Removed));
}

// The names given up in a folder and below it go with it; nowhere where it is removed.
void HostFolder::MoveGivenUp(const std::string& From, const std::string& To) {
  std::vector<std::pair<std::string, std::set<std::string>>> Moved;
  for (auto Given = GivenUp.begin(); Given != GivenUp.end();) {
    // The slash keeps "/AB" in place when "/A" moves or goes.
    if (Given->first != From && !Given->first.starts_with(From + '/')) {
      ++Given;
      continue;
    }
    // Only the front of the path is exchanged: from "/A" to "/B", "/A/X" becomes "/B/X".
    Moved.emplace_back(To + Given->first.substr(From.size()), std::move(Given->second));
    Given = GivenUp.erase(Given);
  }
  // Put back only after the loop, so that it does not meet its own additions. With an empty To
  // they are dropped.
  if (!To.empty())
    for (auto& [Folder, Names] : Moved) GivenUp[Folder] = std::move(Names);
}

Result<std::vector<std::string>> HostFolder::ListNames(const std::string& Folder) const {
  std::vector<std::string> Names;
  for (LINUX_ENTRY& Entry : TRY(ListLinuxEntries(Root + Folder)))
    if (!WhyLeftOut(Entry)) Names.push_back(std::move(Entry.Name));
  std::ranges::sort(Names);
  return Names;
}

Result<FILE_FACTS> HostFolder::Describe(const std::string& Path) const {
  struct statx Status;
  // statx can give the time of creation, which stat cannot.
  TRY(CheckCall(statx(AT_FDCWD, (Root + Path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &Status)));
  bool IsFolder = S_ISDIR(Status.stx_mode);
  // What is neither file nor folder is treated as absent, in line with Find and ListNames.
  if (!IsFolder && !S_ISREG(Status.stx_mode)) return EFI_NOT_FOUND;

  // These facts hold until a note says otherwise. Where the file system has no creation time, the
  // modification time stands in for it.
  FACTS_NOTE Note{IsFolder ? 0 : EFI_FILE_ARCHIVE,
                  TimeOf(Status.stx_mask & STATX_BTIME ? Status.stx_btime : Status.stx_mtime)};
  // A missing note, or one too short to hold the struct, leaves the defaults.
  Note = ReadAt<FACTS_NOTE>(BytesOf(ReadNote(Path, Status.stx_ino, FactsKey))).value_or(Note);
  // A file's directory and read-only bits never come from the note. A folder's read-only bit does,
  // as its mode is not consulted for it.
  uint64_t Attributes =
      Note.Attributes & EFI_FILE_VALID_ATTR & ~(IsFolder ? 0 : EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY);
  if (IsFolder) Attributes |= EFI_FILE_DIRECTORY;
  if (!IsFolder && !(Status.stx_mode & S_IWUSR)) Attributes |= EFI_FILE_READ_ONLY;
  uint64_t Size = IsFolder ? 0 : Status.stx_size;
  // The physical size is rounded up to whole sectors: 1000 bytes take 1024.
  return FILE_FACTS{
      Size, AlignUp(Size, SectorSize), Note.Created, TimeOf(Status.stx_atime), TimeOf(Status.stx_mtime), Attributes};
}

Result<Descriptor> HostFolder::Open(const std::string& Path, bool ForWriting) const {
  // O_NOFOLLOW refuses a link that has taken the file's place, and O_NONBLOCK keeps the open from
  // waiting should a pipe be there.
  Descriptor Opened{
      open((Root + Path).c_str(), (ForWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  TRY(CheckCall(Opened.Get()));
  return Opened;
}

Result<> HostFolder::Create(const std::string& Path, bool IsFolder) {
  std::string Whole = Root + Path;
  return ChangeNames({}, Path, [&] {
    if (IsFolder) return mkdir(Whole.c_str(), ACCESSPERMS);
    // O_EXCL makes the call fail if the name has appeared meanwhile, instead of opening what is
    // there.
    int Created = open(Whole.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    // Only the name was wanted, so the new file is closed at once.
    return Created < 0 ? Created : close(Created);
  });
}

Result<> HostFolder::Remove(const std::string& Path) {
  // Read beforehand, as the path is gone after the removal.
  uint64_t Inode = TRY(StatusOfPath(Root + Path)).st_ino;
  // remove takes files and empty folders; a folder with anything in it, even unseen entries, makes
  // it fail.
  TRY(ChangeNames(Path, {}, [&] { return remove((Root + Path).c_str()); }));
  // Linux may give the inode number to a new file, which would otherwise inherit the note.
  PassingNotes.erase({Inode, FactsKey});
  MoveGivenUp(Path, {});
  return {};
}

Result<> HostFolder::Rename(const std::string& From, const std::string& To) {
  // Needed because rename would silently replace a file at the target.
  if (StatusOfPath(Root + To)) return EFI_ACCESS_DENIED;  // also by something that the volume does not show
  TRY(ChangeNames(From, To, [&] { return rename((Root + From).c_str(), (Root + To).c_str()); }));
  MoveGivenUp(From, To);
  return {};
}

Result<> HostFolder::Change(const std::string& Path, const FILE_FACTS& Old, const FILE_FACTS& New) {
  if (New.Attributes != Old.Attributes || SecondsOf(New.Created) != SecondsOf(Old.Created))
    TRY(ChangeAttributes(Path, New));
  timespec Times[] = {TimeIfChanged(Old.Accessed, New.Accessed), TimeIfChanged(Old.Modified, New.Modified)};
  // Setting times takes ownership rather than write permission, so it also works on a file just
  // made read-only.
  return CheckCall(utimensat(AT_FDCWD, (Root + Path).c_str(), Times, AT_SYMLINK_NOFOLLOW));
}

// Only a file that can be written takes a note, so the mode is set last.
Result<> HostFolder::ChangeAttributes(const std::string& Path, const FILE_FACTS& New) {
  std::string Whole = Root + Path;
  mode_t Mode = TRY(StatusOfPath(Whole)).st_mode;
  // The owner's write bit stays set unless read-only is asked for again below, so this is also how
  // that attribute is cleared: 0444 becomes 0644.
  if (S_ISREG(Mode) && !(Mode & S_IWUSR)) TRY(CheckCall(chmod(Whole.c_str(), Mode | S_IWUSR)));
  FACTS_NOTE Note{New.Attributes, New.Created};
  WriteNote(Path, FactsKey, {reinterpret_cast<const char*>(&Note), sizeof Note});
  // 0644 becomes 0444. A folder keeps its mode and has the attribute only in its note.
  if (S_ISREG(Mode) && New.Attributes & EFI_FILE_READ_ONLY) return CheckCall(chmod(Whole.c_str(), Mode & ~WriteBits));
  return {};
}

std::string HostFolder::ReadNote(const std::string& Path, uint64_t Inode, const char* Key) const {
  // A note in memory wins, as it exists only where the last write to disk failed.
  if (auto Passing = PassingNotes.find({Inode, Key}); Passing != PassingNotes.end()) return Passing->second;
  char Value[256];
  ssize_t Size = lgetxattr((Root + Path).c_str(), Key, Value, sizeof Value);
  // A failed read returns -1, which is turned into an empty note.
  return {Value, static_cast<size_t>(std::max<ssize_t>(Size, 0))};
}

void HostFolder::WriteNote(const std::string& Path, const char* Key, std::string_view Value) {
  uint64_t Inode = OrEmpty(StatusOfPath(Root + Path)).st_ino;
  if (lsetxattr((Root + Path).c_str(), Key, Value.data(), Value.size(), 0) == 0) {
    // An older note in memory would hide the one just written.
    PassingNotes.erase({Inode, Key});
  } else {
    // Kept by inode, so it survives a rename, but not the end of the process.
    PassingNotes[{Inode, Key}] = Value;
  }
}

// The label is a note on the root folder itself, hence the empty path.
std::u16string HostFolder::Label() const { return ToUcs2(ReadNote({}, OrEmpty(StatusOfPath(Root)).st_ino, LabelKey)); }

void HostFolder::SetLabel(StringView Text) { WriteNote({}, LabelKey, ToUtf8(Text)); }

Result<SPACE> HostFolder::Space() const {
  struct statvfs Status;
  TRY(CheckCall(statvfs(Root.c_str(), &Status)));
  // Both counts are in units of f_frsize. f_bavail leaves out the blocks reserved for privileged
  // users.
  return SPACE{Status.f_blocks * Status.f_frsize, Status.f_bavail * Status.f_frsize};
}

uint64_t HostFolder::BytesInFiles() const {
  uint64_t Sum = 0;
  std::error_code Error;
  // The regular-file test follows links, so links are excluded separately; the bytes of their
  // targets are not counted through them.
  for (const auto& Entry : std::filesystem::recursive_directory_iterator{Root, Error})
    if (Entry.is_regular_file(Error) && !Entry.is_symlink(Error)) Sum += Entry.file_size(Error);
  return Sum;
}
