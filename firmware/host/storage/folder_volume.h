// A Linux folder as a volume, with the simple file system protocol (UEFI 2.10, 13.4). It keeps what the handles on one
// file share; the handles themselves are in folder_file.h.
#pragma once

#include <deque>
#include <memory>

#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"
#include "firmware/host/storage/host_folder.h"

// The ways in which a real volume falls short, for tests. They may be changed at any time.
struct VOLUME_LIMITS {
  bool ReadOnly = false;
  std::optional<uint64_t> Capacity{};  // for the bytes of all files together

  // Without this, as on the FAT of the AArch64 machine, SetInfo refuses a new name, size or label and ignores the rest.
  bool CanRenameAndShorten = true;
};

// A file or folder that has handles.
struct OPEN_NODE {
  std::string Path;
  bool IsFolder;
  bool Deleted = false;
  Descriptor Content{};
  bool ContentWritable = false;
};

class FolderFile;

class FolderVolume : public Host::Device, public EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
 public:
  // The Shell numbers volumes by their units, which are given in turn unless one is named.
  static constexpr uint16_t LastUnit = UINT16_MAX;

  explicit FolderVolume(const std::string& Path, VOLUME_LIMITS Limits = {}, std::optional<uint16_t> Unit = {});
  ~FolderVolume() override;

  EFI_HANDLE Handle() const { return Published.Get(); }
  size_t OpenFiles() const { return Files.size(); }

  VOLUME_LIMITS Limits;

 private:
  friend class FolderFile;
  using Node = std::shared_ptr<OPEN_NODE>;

  static EFI_STATUS OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root);

  // Where a path leads: to what is there, or to a free name in a folder that is there.
  Result<FOUND_NAME> Resolve(FOLDER_ENTRY Start, StringView Name);
  EFI_FILE_PROTOCOL* OpenHandle(const FOLDER_ENTRY& Entry, bool Writable, const void* Caller);
  void CloseHandle(FolderFile* File);
  Result<int> ContentOf(const Node& File, bool ForWriting);
  Result<> Remove(const Node& File);
  Result<> Rename(const Node& File, StringView Name);
  Result<SPACE> Space() const;
  Result<> CheckRoom(const Node& File, uint64_t NewSize) const;

  HostFolder Folder;
  std::map<std::string, Node> Nodes;                 // by path
  std::deque<std::weak_ptr<OPEN_NODE>> WithContent;  // oldest first
  std::unordered_map<FolderFile*, std::unique_ptr<FolderFile>> Files;
  DeviceHandle Published;
};
