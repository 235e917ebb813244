// Writing a whole file without risk to the one that it replaces. At every moment a whole copy of the old or of the new
// content is on the volume, also where the file system can neither rename nor shorten a file.
#pragma once

#include "shell/lib/files/files.h"

inline constexpr uint64_t CopyBufferSize = uint64_t{1024} * 1024;

// A name beside the target's that no file has: NAME.SUFFIX, or that with a number behind it.
Result<String> FindUnusedName(StringView Target, StringView Suffix);

// Begin, Write as often as needed, Commit. Dropped before that, or after a failure, it takes back what it wrote, and
// names any file of its own that it could not delete.
class FileReplacement {
 public:
  FileReplacement(FileReplacement&&) = default;
  ~FileReplacement();

  // The file need not exist. One that may not be written, or a directory, is refused here. The new file has
  // the attributes of any new file, not those of the old one.
  static Result<FileReplacement> Begin(StringView Path);

  Result<> Write(ByteView Data);

  // Puts the new content in the file's place; close other handles of the file first. On failure the old file stands as
  // it was, but for one case: where a device fails in the midst of the exchange, this prints where the content is.
  Result<> Commit();

  // For new content that is a whole file on the same volume already: gives it NewName, which must lead to Path, in
  // place of the file or empty directory there. EFI_ACCESS_DENIED, with nothing changed, where nothing can be renamed.
  static Result<> RenameOver(ShellFile New, StringView NewName, StringView Path);

  // The new content's file, to ask for the volume's free space.
  const File& Draft() const { return DraftFile; }

 private:
  FileReplacement() = default;

  Result<> ExchangeByRenaming(ShellFile& Old, StringView NewName);
  Result<> ExchangeByCopying(ShellFile& Old);

  String Target;
  String DraftName;  // Target itself where nothing is replaced; no text once there is nothing to take back
  ShellFile DraftFile;
  EFI_STATUS WriteStatus = EFI_SUCCESS;
};
