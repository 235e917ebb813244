// A Linux folder seen as FAT would show it: names without regard to case, attributes, three times and a label.
//
// Only plain files and folders with names that FAT allows are seen. Links are not, so nothing leads out of the folder.
// What Linux has no place for is kept in extended attributes, or for one run where the file system has none.
//
// Linux may hold two names that differ only in case, which FAT cannot. Both are seen, so that the user reaches either
// file, as the Shell takes the entry spelt as typed; the AArch64 machine, whose FAT cannot hold both, lends neither.
// Nothing that goes through one of them changes the other: a name spelt as one stands for that one alone, and a name
// spelt as neither for the first listed, for writes as for reads, so that a write acts on the file that a read shows
// and the new content keeps that file's spelling. A spelling that Linux has is never taken for another, even where
// what has it is not seen.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "firmware/host/linux.h"
#include "platform/uefi/file.h"

// A path here is relative to the folder, is spelt as Linux has it, and has a '/' before each name; the root's is empty.
inline std::string ParentOf(const std::string& Path) { return Path.substr(0, Path.rfind('/')); }
inline std::string NameOf(const std::string& Path) { return Path.substr(Path.rfind('/') + 1); }

bool IsFatName(StringView Name);

struct LINUX_ENTRY {
  std::string Name;
  mode_t Type;  // S_IFREG, S_IFDIR, S_IFLNK ...
};

// What a folder holds as Linux has it, "." and ".." left out, in the order of its listing.
Result<std::vector<LINUX_ENTRY>> ListLinuxEntries(const std::string& Folder);

// Why a volume does not show an entry.
enum class LEFT_OUT { Name, Link, Other };
std::optional<LEFT_OUT> WhyLeftOut(const LINUX_ENTRY& Entry);  // nothing for what it shows

struct FILE_FACTS {
  uint64_t Size;
  uint64_t PhysicalSize;
  EFI_TIME Created;
  EFI_TIME Accessed;
  EFI_TIME Modified;
  uint64_t Attributes;
};

struct FOLDER_ENTRY {
  std::string Path;
  bool IsFolder;
};

// Where a name leads in a folder: to what is there, or to the path that a new entry takes.
struct FOUND_NAME {
  FOLDER_ENTRY Entry;
  bool Exists;
  std::u16string Name;  // the last one: as it was spelt where it leads to what is there, and else as the new entry's
};

struct SPACE {
  uint64_t Total;
  uint64_t Free;
};

class HostFolder {
 public:
  explicit HostFolder(const std::string& Folder);

  Result<FOUND_NAME> Find(const std::string& Folder, StringView Name);
  Result<std::vector<std::string>> ListNames(const std::string& Folder) const;  // of what is seen, sorted
  Result<FILE_FACTS> Describe(const std::string& Path) const;
  Result<Descriptor> Open(const std::string& Path, bool ForWriting) const;

  Result<> Create(const std::string& Path, bool IsFolder);
  Result<> Remove(const std::string& Path);
  Result<> Rename(const std::string& From, const std::string& To);

  // Stores the attributes and the times that differ from the old facts.
  Result<> Change(const std::string& Path, const FILE_FACTS& Old, const FILE_FACTS& New);

  std::u16string Label() const;
  void SetLabel(StringView Text);

  Result<SPACE> Space() const;
  uint64_t BytesInFiles() const;

 private:
  // The names of a large folder by their upper case, each list sorted, as they were when it had this time.
  struct NAME_INDEX {
    timespec Changed;
    std::unordered_map<std::u16string, std::vector<std::string>> Names;
  };

  Result<std::string> FindSpelling(const std::string& Folder, StringView Name);
  Result<std::vector<std::string>> FindTwins(const std::string& Folder, StringView Name);
  NAME_INDEX* CurrentIndex(const std::string& Folder);
  Result<> ChangeNames(const std::string& Removed, const std::string& Added, const auto& Call);
  void KeepGivenUp(const std::string& Removed, bool LeavesTwin);
  void MoveGivenUp(const std::string& From, const std::string& To);

  std::string ReadNote(const std::string& Path, uint64_t Inode, const char* Key) const;
  void WriteNote(const std::string& Path, const char* Key, std::string_view Value);
  Result<> ChangeAttributes(const std::string& Path, const FILE_FACTS& New);

  std::string Root;
  std::map<std::string, NAME_INDEX> Indexes;

  // By folder, the names that went from it through this volume while a name that differs only in case stayed. Such a
  // spelling goes on standing apart from the twin, as if it were there: a redirection deletes a file and creates it
  // anew, and a whole-file replacement renames it aside and puts the new one in its place, and each must reach the
  // name that it began with. It is forgotten when the name comes back, or when no twin is left.
  std::map<std::string, std::set<std::string>> GivenUp;
  std::map<std::pair<uint64_t, std::string_view>, std::string> PassingNotes;  // by inode and key
};
