// Files and folders on the firmware's volumes.
#pragma once

#include "platform/base/device_path.h"
#include "platform/uefi/file.h"

// Owns an EFI_FILE_INFO, and knows that its name is terminated.
class FileInfo {
 public:
  constexpr FileInfo() = default;

  // A record that is too short to be one is EFI_VOLUME_CORRUPTED.
  static Result<FileInfo> Adopt(Bytes Record);

  // A copy of a record's fields under a name.
  static Result<FileInfo> From(const EFI_FILE_INFO& Fields, StringView Name);

  EFI_FILE_INFO* Get() const { return Record.Get(); }
  EFI_FILE_INFO* operator->() const { return Get(); }
  EFI_FILE_INFO& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  EFI_FILE_INFO* Release() { return Record.Release(); }

  StringView Name() const { return Record->FileName; }
  bool IsDirectory() const { return Record->Attribute & EFI_FILE_DIRECTORY; }

 private:
  Owned<EFI_FILE_INFO> Record;
};

// Closes its file.
class File {
 public:
  constexpr File() = default;
  explicit File(EFI_FILE_PROTOCOL* Adopted) : Handle(Adopted) {}
  File(File&& Other) : Handle(Other.Release()) {}
  ~File() { Ignore(Close()); }
  File& operator=(File&& Other);

  static Result<File> OpenRoot(EFI_HANDLE Volume);

  // Opens the volume on a path, and then each of its file-name nodes; only the last is ever created.
  static Result<File> OpenPath(DevicePathView Path, uint64_t Mode, uint64_t Attributes = 0);

  // Relative to this folder.
  Result<File> Open(StringView Name, uint64_t Mode, uint64_t Attributes = 0) const;

  // How many bytes came; fewer than were asked for at the end of the file.
  Result<size_t> Read(ByteSpan Buffer) const;

  // The whole file, from its start.
  Result<Bytes> ReadAll() const;

  // The next entry of a folder; an empty FileInfo behind the last.
  Result<FileInfo> ReadEntry() const;

  // All of Data: a short write is EFI_VOLUME_FULL.
  Result<> Write(ByteView Data) const;

  Result<> SetPosition(uint64_t Position) const { return Handle->SetPosition(Handle, Position); }
  Result<> Flush() const { return Handle->Flush(Handle); }
  Result<Bytes> ReadInformation(const EFI_GUID& Kind) const;
  Result<FileInfo> Info() const { return FileInfo::Adopt(TRY(ReadInformation(EFI_FILE_INFO::Guid))); }
  Result<> SetInfo(const EFI_FILE_INFO& Record) const {
    return Handle->SetInfo(Handle, &EFI_FILE_INFO::Guid, Record.Size, &Record);
  }

  // Closes the file too. One that is still there afterwards is EFI_ACCESS_DENIED.
  Result<> Delete();
  Result<> Close();

  EFI_FILE_PROTOCOL* Get() const { return Handle; }
  explicit operator bool() const { return Handle != nullptr; }
  EFI_FILE_PROTOCOL* Release() { return std::exchange(Handle, nullptr); }

 private:
  EFI_FILE_PROTOCOL* Handle = nullptr;
};
