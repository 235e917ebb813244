// Follows names through a folder volume, and keeps its open files right when they are renamed or deleted.
#include "firmware/host/storage/folder_volume.h"

#include "firmware/host/storage/folder_file.h"
#include "firmware/host/text.h"

namespace {

// Walks a name step by step through HostFolder and gives all handles on one path the same node.
// Nodes finds a node by path, Files owns the handles, and WithContent remembers the order in which
// descriptors were opened, so that the oldest can be closed and reopened on its next use. Removes
// and renames are made in Linux first; the tables follow only if that succeeds.
constexpr EFI_GUID VolumeKind = "4204EF77-E1F2-48D1-9128-1BA6BFBC35A6"_guid;

// Any number of files can be open, as only the last few that were read or written hold a descriptor.
constexpr size_t MostDescriptors = 32;

// FAT drops these from a name.
StringView WithoutPadding(StringView Name) { return TrimEnd(TrimStart(Name, u" "), u". "); }

}  // namespace

FolderVolume::FolderVolume(const std::string& Path, VOLUME_LIMITS Limits, std::optional<uint16_t> Unit)
    : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, FolderVolume::OpenVolume},
      Limits(Limits),
      Folder(Path),
      Published(VolumeKind, Unit) {
  Published.Publish<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(this);
}

// Defined here because the handles owned by Files need FolderFile as a complete type.
FolderVolume::~FolderVolume() = default;

EFI_STATUS FolderVolume::OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root) {
  if (!This || !Root) return EFI_INVALID_PARAMETER;
  Host::RequireTpl(TPL_CALLBACK, "OpenVolume");
  *Root = static_cast<FolderVolume*>(This)->OpenHandle({"", true}, true, __builtin_return_address(0));
  return EFI_SUCCESS;
}

Result<FOUND_NAME> FolderVolume::Resolve(FOLDER_ENTRY Start, StringView Name) {
  FOUND_NAME Reached{Name.starts_with(u'\\') ? FOLDER_ENTRY{"", true} : std::move(Start), true, {}};
  while (!Name.empty()) {
    StringView Step = TakeField(Name, u'\\');
    // Doubled and trailing backslashes count for nothing.
    if (Step.empty()) continue;
    // Only the last step may be missing: in "A\B\C" with no B, the step to C fails here.
    if (!Reached.Exists) return EFI_NOT_FOUND;
    if (Step == u".") continue;
    const std::string& Here = Reached.Entry.Path;
    if (Step == u"..") {
      if (Here.empty()) return EFI_NOT_FOUND;
      Reached = {{ParentOf(Here), true}, true, {}};
      continue;
    }
    if (!Reached.Entry.IsFolder) return EFI_NOT_FOUND;
    FOUND_NAME Found = TRY(Folder.Find(Here, Step));
    // The name as typed goes first. If neither form exists, the trimmed one is kept, so creating
    // "README. " makes "README".
    if (!Found.Exists && Step != WithoutPadding(Step)) Found = TRY(Folder.Find(Here, WithoutPadding(Step)));
    Reached = std::move(Found);
  }
  return Reached;
}

EFI_FILE_PROTOCOL* FolderVolume::OpenHandle(const FOLDER_ENTRY& Entry, bool Writable, const void* Caller) {
  Node& Shared = Nodes[Entry.Path];
  if (!Shared) Shared = std::make_shared<OPEN_NODE>(Entry.Path, Entry.IsFolder);
  auto File = std::make_unique<FolderFile>(*this, Shared, Writable, Caller);
  return Files.emplace(File.get(), std::move(File)).first->first;
}

void FolderVolume::CloseHandle(FolderFile* File) {
  std::weak_ptr<OPEN_NODE> Shared = File->Shared();
  Files.erase(File);
  // A count of one means that only Nodes still holds the node. A deleted one has already left
  // Nodes, and its path may now belong to a new file, whose node must stay.
  if (Shared.use_count() == 1 && !Shared.lock()->Deleted) Nodes.erase(Shared.lock()->Path);
}

Result<int> FolderVolume::ContentOf(const Node& File, bool ForWriting) {
  // The descriptor still belongs to the node, and a later call for another file may close it, so
  // callers must not keep the number.
  if (File->Content && (File->ContentWritable || !ForWriting)) return File->Content.Get();
  if (WithContent.size() == MostDescriptors) {
    if (Node Oldest = WithContent.front().lock()) Oldest->Content = {};
    WithContent.pop_front();
  }
  File->Content = TRY(Folder.Open(File->Path, ForWriting));
  File->ContentWritable = ForWriting;
  WithContent.push_back(File);
  return File->Content.Get();
}

Result<> FolderVolume::Remove(const Node& File) {
  if (File->Path.empty()) return EFI_ACCESS_DENIED;
  TRY(Folder.Remove(File->Path));
  File->Deleted = true;
  File->Content = {};
  // A new file at this path then gets a fresh node, while old handles keep the deleted one.
  Nodes.erase(File->Path);
  return {};
}

// The name is relative to the file's folder, or to the root if it begins with a backslash.
Result<> FolderVolume::Rename(const Node& File, StringView Name) {
  const std::string From = File->Path;
  if (From.empty()) return EFI_ACCESS_DENIED;
  FOUND_NAME Wanted = TRY(Resolve({ParentOf(From), true}, Name));
  // Finding the file itself is fine: that is how a change of case looks.
  if (Wanted.Exists && Wanted.Entry.Path != From) return EFI_ACCESS_DENIED;
  if (!IsFatName(Wanted.Name)) return EFI_INVALID_PARAMETER;
  const std::string To = ParentOf(Wanted.Entry.Path) + '/' + ToUtf8(Wanted.Name);
  if (To == From) return {};
  // A folder cannot move into itself, as "/A" to "/A/B" would.
  if (To.starts_with(From + '/')) return EFI_ACCESS_DENIED;
  TRY(Folder.Rename(From, To));

  std::vector<Node> Moved{File};
  // Nodes is sorted, so everything inside lies together, and the slash keeps "/AB" out when "/A"
  // moves. Nodes are collected first because the next loop changes the keys.
  for (auto Inside = Nodes.lower_bound(From + '/'); Inside != Nodes.end() && Inside->first.starts_with(From + '/');
       ++Inside)
    Moved.push_back(Inside->second);
  for (const Node& Each : Moved) {
    Nodes.erase(Each->Path);
    Nodes[Each->Path.replace(0, From.size(), To)] = Each;
  }
  return {};
}

Result<SPACE> FolderVolume::Space() const {
  if (!Limits.Capacity) return Folder.Space();
  // Capping the used bytes keeps the result from wrapping: capacity 100 with 150 bytes in files
  // leaves 0.
  return SPACE{*Limits.Capacity, *Limits.Capacity - std::min(*Limits.Capacity, Folder.BytesInFiles())};
}

Result<> FolderVolume::CheckRoom(const Node& File, uint64_t NewSize) const {
  if (NewSize > INT64_MAX) return EFI_VOLUME_FULL;
  if (!Limits.Capacity) return {};
  // The file's present bytes count as room: one of 30 bytes with 20 free may grow to 50.
  return NewSize <= TRY(Folder.Describe(File->Path)).Size + TRY(Space()).Free ? EFI_SUCCESS : EFI_VOLUME_FULL;
}
