// Lists of files: those that a pattern with wildcards matches, and those in a directory.
#pragma once

#include "shell/lib/files/files.h"

struct LISTED_FILE {
  String FullName;  // normalised, and beginning with the volume's first mapping name
  FileInfo Info;
  ShellFile Handle;                 // only from OpenFilesMatchingPattern, and only where Status is EFI_SUCCESS
  EFI_STATUS Status = EFI_SUCCESS;  // of opening it

  // "\" for a volume's root.
  StringView FileName() const { return Info.Name().empty() ? u"\\" : Info.Name(); }
  bool IsDirectory() const { return Info.IsDirectory(); }
  bool IsDotEntry() const { return Info.Name() == u"." || Info.Name() == u".."; }
};

// In the directories' own order. The routines give EFI_NOT_FOUND in place of an empty list.
using FileList = Vector<LISTED_FILE>;

// The pattern may be relative, may have wildcards in any item, and loses its double quotes. Opens no file, and so is
// the one to take where names and records are enough.
Result<FileList> FindFilesMatchingPattern(StringView Pattern);

// The same, and tries to open each file. The second form adds to a list what it does not hold yet.
Result<FileList> OpenFilesMatchingPattern(StringView Pattern, uint64_t Mode);
Result<> OpenFilesMatchingPattern(StringView Pattern, uint64_t Mode, FileList& Files);

// With "." and "..". To walk a tree take this and no pattern, as a directory's name may hold a '['.
Result<FileList> FindFilesInDirectory(const File& Directory);

// Takes a pattern with a mapping name just as it is; one without is EFI_INVALID_PARAMETER, as is an unknown mapping.
Result<FileList> SearchWildcardPath(StringView Pattern);

// Drops the entries of Added that Known, or Added itself, holds already.
Result<> DropRepeatedFiles(const FileList& Known, FileList& Added);

// For each name, whether it equals an earlier one: its mapping name in any case, and its path as it is spelt, which is
// as the file system spells it. A file system may keep apart names that differ only in letter case.
Result<Vector<bool>> FindRepeatedNames(std::span<const StringView> Names);
