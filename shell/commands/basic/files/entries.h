// What the file commands share: finding the files that operands name, and looking at them.
// Paths here are absolute and normalised, and are never patterns.
#pragma once

#include "shell/commands/basic/set.h"
#include "shell/lib/files/file_list.h"

struct ATTRIBUTE_LETTER {
  char16_t Letter;
  uint64_t Bit;
};

struct VOLUME_FACTS {
  String Label;
  bool ReadOnly = false;
  uint64_t VolumeSize = 0;
  uint64_t FreeSpace = 0;
  uint32_t BlockSize = 0;
};

// Of the volume on which a file is open.
Result<VOLUME_FACTS> QueryVolume(const File& Opened);

// Each file that a pattern matches, once, and without "." and "..". A pattern that matches nothing is reported.
Result<FileList> CollectNamedFiles(std::span<const StringView> Patterns);

// What a directory holds beside "." and "..", for a walk through a tree: one that lies too deep is refused.
Result<FileList> ReadDirectory(StringView Path);

// An empty FileInfo where there is no such file.
Result<FileInfo> LookUpFile(StringView Path);

// Makes the directory unless it is there. A file of that name is EFI_ACCESS_DENIED.
Result<> EnsureDirectory(StringView Path);

// The path without its mapping name and its outer separators; no text for a root.
StringView PathOnVolume(StringView Path);

// The status of a command whose work ended so. A break outweighs all else, and a lack of memory is reported here.
SHELL_STATUS ConcludeCommand(Result<> Outcome);
