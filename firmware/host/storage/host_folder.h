// A Linux folder seen as FAT would show it: names without regard to case, attributes, three times and a label.
//
// Only plain files and folders with names that FAT allows are seen. Links are not, so nothing leads out of the folder.
// What Linux has no place for is kept in extended attributes, or for one run where the file system has none.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "firmware/host/linux.h"
#include "platform/uefi/file.h"

// A path here is relative to the folder, is spelt as Linux has it, and has a '/' before each name; the root's is empty.
inline std::string ParentOf(const std::string& Path) { return Path.substr(0, Path.rfind('/')); }
inline std::string NameOf(const std::string& Path) { return Path.substr(Path.rfind('/') + 1); }

bool IsFatName(StringView Name);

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

struct SPACE {
  uint64_t Total;
  uint64_t Free;
};

class HostFolder {
 public:
  explicit HostFolder(const std::string& Folder);

  Result<FOLDER_ENTRY> Find(const std::string& Folder, StringView Name);
  Result<std::vector<std::string>> ListNames(const std::string& Folder) const;  // sorted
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
  // The names of a large folder by their upper case, as they were when it had this time.
  struct NAME_INDEX {
    timespec Changed;
    std::unordered_map<std::u16string, std::string> Names;
  };

  Result<FOLDER_ENTRY> FindExactly(const std::string& Path) const;
  Result<std::string> FindSpelling(const std::string& Folder, StringView Name);
  NAME_INDEX* CurrentIndex(const std::string& Folder);
  Result<> ChangeNames(const std::string& Removed, const std::string& Added, const auto& Call);

  std::string ReadNote(const std::string& Path, uint64_t Inode, const char* Key) const;
  void WriteNote(const std::string& Path, const char* Key, std::string_view Value);
  Result<> ChangeAttributes(const std::string& Path, const FILE_FACTS& New);

  std::string Root;
  std::map<std::string, NAME_INDEX> Indexes;
  std::map<std::pair<uint64_t, std::string_view>, std::string> PassingNotes;  // by inode and key
};
