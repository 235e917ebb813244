// A handle on a file or folder of a folder volume: the file protocol (UEFI 2.10, 13.5).
#pragma once

#include "firmware/host/storage/folder_volume.h"

class FolderFile : public EFI_FILE_PROTOCOL, public Host::Holding {
 public:
  FolderFile(FolderVolume& Volume, std::shared_ptr<OPEN_NODE> Node, bool Writable, const void* Caller);

  std::string Describe() const override;
  const std::shared_ptr<OPEN_NODE>& Shared() const { return Node; }

 private:
  static EFI_STATUS Open(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** Opened, const char16_t* Name, uint64_t Mode,
                         uint64_t Attributes);
  EFI_STATUS Close();
  EFI_STATUS Delete();
  Result<> Read(size_t* Size, void* Buffer);
  Result<> Write(size_t* Size, const void* Buffer);
  Result<> GetPosition(uint64_t* Current);
  Result<> SetPosition(uint64_t Wanted);
  Result<> GetInfo(const EFI_GUID* Kind, size_t* Size, void* Buffer);
  Result<> SetInfo(const EFI_GUID* Kind, size_t Size, const void* Buffer);
  Result<> Flush();

  Result<> CheckUsable() const;
  Result<> CheckWritable() const;
  Result<FOLDER_ENTRY> FindOrCreate(StringView Name, uint64_t Mode, uint64_t Attributes);
  Result<> ReadContent(size_t* Size, void* Buffer);
  Result<> ReadEntry(size_t* Size, void* Buffer);
  Result<> MarkForArchive();
  Result<> GetVolumeInfo(size_t* Size, void* Buffer);
  Result<> SetFileInfo(ByteView Record);
  Result<> SetLabel(ByteView Record, size_t Offset);

  FolderVolume& Volume;
  const std::shared_ptr<OPEN_NODE> Node;
  const bool Writable;
  bool Marked = false;
  uint64_t Position = 0;             // a byte of a file, or an entry of a folder
  std::vector<std::string> Entries;  // a folder's names, as they were when its reading began
};
