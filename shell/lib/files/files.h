// Opening files by their shell paths. What an open file can do is in platform/base/file.h.
#pragma once

#include "platform/base/file.h"
#include "platform/uefi/shell.h"

inline constexpr uint64_t OpenToRead = EFI_FILE_MODE_READ;
inline constexpr uint64_t OpenToWrite = OpenToRead | EFI_FILE_MODE_WRITE;
inline constexpr uint64_t OpenToCreate = OpenToWrite | EFI_FILE_MODE_CREATE;

// Opens a text file that is in UCS-2.
inline constexpr char16_t ByteOrderMark = 0xFEFF;

// Owns a file that the Shell opened: closing it also drops the Shell's record of it.
class ShellFile : public File {
 public:
  using File::File;
  ShellFile(ShellFile&&) = default;
  ~ShellFile() { Ignore(Close()); }
  ShellFile& operator=(ShellFile&& Other);

  Result<> Close();

  // Closes the file too. One that is still there afterwards is EFI_ACCESS_DENIED.
  Result<> Delete();
};

// Lends a File's routines to a handle that is someone else's to close, such as a standard stream.
class BorrowedFile : public File {
 public:
  using File::File;
  ~BorrowedFile() { Release(); }

  Result<> Close() = delete;
  Result<> Delete() = delete;
};

// Knows the special names too: "NUL", ">i", ">o", ">e", and ">v" before a variable's name. With OpenToCreate the file's
// own directory is made if need be, and the file gets the attributes. To write a whole file, see replace_file.h.
Result<ShellFile> OpenFileByPathText(StringView Path, uint64_t Mode = OpenToRead, uint64_t Attributes = 0);
Result<ShellFile> MakeDirectoryByPath(StringView Path);

// Tries to; whether the directory is there shows when the file is opened.
Result<> MakeParentDirectory(StringView Path);

// As far as FAT can tell, which keeps no zone and counts seconds in twos.
bool IsSameFileTime(const EFI_TIME& Left, const EFI_TIME& Right);

Result<uint64_t> QueryOpenFileSize(const File& Opened);

// EFI_NOT_FOUND for a file that is no directory; EFI_INVALID_PARAMETER for one that cannot tell, such as "NUL".
Result<> TestDirectoryHandle(const File& Opened);

Result<ShellFile> OpenVolumeRoot(EFI_HANDLE Volume);
Result<ShellFile> OpenFileAlongDevicePath(DevicePathView Path, uint64_t Mode, uint64_t Attributes = 0);

// The first name that an open file's volume had when the file was opened, such as "FS0:"; no text where it had none.
StringView GetOpenFilePath(SHELL_FILE_HANDLE Handle);
void ForgetOpenFilePath(SHELL_FILE_HANDLE Handle);
void ReleaseOpenFilePaths();
