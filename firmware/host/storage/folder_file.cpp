// The members of the file protocol, with the checks and statuses of a FAT driver.
#include "firmware/host/storage/folder_file.h"

#include <unistd.h>

#include <algorithm>

#include "firmware/host/text.h"

namespace {

// Serves calls on a file handle by checking arguments and the handle's state, then passing the
// work to the volume, which owns descriptors and nodes, and to its HostFolder, which makes the
// Linux calls. A handle has its own position, write permission and folder listing. Its path,
// deleted flag and descriptor sit in a node shared with the other handles on that path, so a
// rename or delete through one handle is seen by all of them. Closing or deleting destroys the
// handle object itself.
constexpr uint64_t ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// Only reported in the volume information; reads and writes here take any byte count.
constexpr uint32_t BlockSize = 512;
constexpr size_t LongestLabel = 11;

// Answers with a record that ends in a text.
EFI_STATUS CopyRecord(ByteView Head, const std::u16string& Text, size_t* Size, void* Buffer) {
  std::vector<uint8_t> Record{Head.begin(), Head.end()};
  // The extra unit is the terminating zero, which c_str() guarantees: a text of 5 characters gives
  // 12 bytes.
  ByteView Tail = BytesAt(Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
  Record.insert(Record.end(), Tail.begin(), Tail.end());
  return CopyToCaller(Record, Size, Buffer);
}

EFI_STATUS CopyFileInfo(const FILE_FACTS& Facts, const std::string& Name, size_t* Size, void* Buffer) {
  std::u16string Text = ToUcs2(Name);
  // Size covers the fixed part and the name with its zero: after the 80 fixed bytes, "A.TXT" makes
  // 80 + 12 = 92.
  EFI_FILE_INFO Info{.Size = SIZE_OF_EFI_FILE_INFO + (Text.size() + 1) * sizeof(char16_t),
                     .FileSize = Facts.Size,
                     .PhysicalSize = Facts.PhysicalSize,
                     .CreateTime = Facts.Created,
                     .LastAccessTime = Facts.Accessed,
                     .ModificationTime = Facts.Modified,
                     .Attribute = Facts.Attributes};
  return CopyRecord(BytesAt(&Info, SIZE_OF_EFI_FILE_INFO), Text, Size, Buffer);
}

// The terminated text that ends a record.
Result<std::u16string> TextAt(ByteView Record, size_t Offset) {
  // Grows by one UTF-16 unit per step until a zero is read. A failed read leaves through TRY, so
  // no partial text is returned.
  std::u16string Text;
  while (char16_t Character = TRY(ReadAt<char16_t>(Record, Offset + Text.size() * sizeof(char16_t)))) Text += Character;
  return Text;
}

// A time of zero leaves the old one.
Result<EFI_TIME> ChooseTime(const EFI_TIME& Old, const EFI_TIME& New) {
  // The year alone decides; the other fields of such a time are not looked at.
  if (New.Year == 0) return Old;
  std::chrono::year_month_day Date{std::chrono::year{New.Year}, std::chrono::month{New.Month},
                                   std::chrono::day{New.Day}};
  // ok() knows month lengths and leap years: 29 February passes for 2024 and fails for 2023.
  if (!Date.ok() || New.Hour > 23 || New.Minute > 59 || New.Second > 59) return EFI_INVALID_PARAMETER;
  return New;
}

}  // namespace

// The table is filled by position, so its order must stay that of the protocol's fields. Open
// stands in it without a Thunk, so that the return address it takes is that of the protocol's
// caller.
FolderFile::FolderFile(FolderVolume& Volume, std::shared_ptr<OPEN_NODE> Node, bool Writable, const void* Caller)
    : EFI_FILE_PROTOCOL{EFI_FILE_PROTOCOL_REVISION,      FolderFile::Open,
                        Thunk<&FolderFile::Close>,       Thunk<&FolderFile::Delete>,
                        Thunk<&FolderFile::Read>,        Thunk<&FolderFile::Write>,
                        Thunk<&FolderFile::GetPosition>, Thunk<&FolderFile::SetPosition>,
                        Thunk<&FolderFile::GetInfo>,     Thunk<&FolderFile::SetInfo>,
                        Thunk<&FolderFile::Flush>},
      Holding(Caller),
      Volume(Volume),
      Node(std::move(Node)),
      Writable(Writable) {}

std::string FolderFile::Describe() const { return "the open file " + (Node->Path.empty() ? "/" : Node->Path); }

Result<> FolderFile::CheckUsable() const {
  Host::RequireTpl(TPL_CALLBACK, "A file access");
  // Other handles on a deleted file stay open, but fail here until they are closed.
  return Node->Deleted ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

Result<> FolderFile::CheckWritable() const {
  TRY(CheckUsable());
  // Limits are read anew on each call, as they may change while handles are open. This test
  // precedes the handle's own, so a handle for reading on a read-only volume gets
  // EFI_WRITE_PROTECTED.
  if (Volume.Limits.ReadOnly) return EFI_WRITE_PROTECTED;
  return Writable ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

EFI_STATUS FolderFile::Open(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** Opened, const char16_t* Name, uint64_t Mode,
                            uint64_t Attributes) {
  if (!This || !Opened || !Name) return EFI_INVALID_PARAMETER;
  auto& Start = *static_cast<FolderFile*>(This);
  // The caller's pointer is set only after this succeeds, so a failed open leaves it as it was.
  FOLDER_ENTRY Entry = TRY(Start.FindOrCreate(Name, Mode, Attributes));
  *Opened = Start.Volume.OpenHandle(Entry, Mode & EFI_FILE_MODE_WRITE, __builtin_return_address(0));
  return EFI_SUCCESS;
}

Result<FOLDER_ENTRY> FolderFile::FindOrCreate(StringView Name, uint64_t Mode, uint64_t Attributes) {
  TRY(CheckUsable());
  // Modes are compared whole, so just three pass: read, read with write, and read with write and
  // create. Write without read is refused below.
  bool Creates = Mode == (ReadWrite | EFI_FILE_MODE_CREATE);
  bool Writes = Creates || Mode == ReadWrite;
  if (!Writes && Mode != EFI_FILE_MODE_READ) return EFI_INVALID_PARAMETER;
  // Attributes matter only to a create; other opens ignore them.
  if (Creates && Attributes & ~EFI_FILE_VALID_ATTR) return EFI_INVALID_PARAMETER;
  if (Writes && Volume.Limits.ReadOnly) return EFI_WRITE_PROTECTED;

  HostFolder& Folder = Volume.Folder;
  // An empty name or "." leads back to this handle's own node. For a free name, Entry already
  // holds the path to create and LastName its last step.
  auto [Entry, Exists, LastName] = TRY(Volume.Resolve({Node->Path, Node->IsFolder}, Name));
  if (Exists) {
    if (Writes && !Entry.IsFolder && TRY(Folder.Describe(Entry.Path)).Attributes & EFI_FILE_READ_ONLY)
      return EFI_ACCESS_DENIED;
    // A create that finds the name taken opens what is there and leaves its attributes alone.
    return Entry;
  }
  if (!Creates) return EFI_NOT_FOUND;
  // Resolve reports a forbidden name as merely absent, so a create must test it before Linux is
  // asked to make it.
  if (!IsFatName(LastName)) return EFI_INVALID_PARAMETER;
  Entry.IsFolder = Attributes & EFI_FILE_DIRECTORY;
  TRY(Folder.Create(Entry.Path, Entry.IsFolder));
  // A new file already shows the archive bit and a new folder the directory bit, so only further
  // bits need a change. Asking for hidden (0x02) on a file gives 0x02 | 0x20 = 0x22.
  if (Attributes & ~(Entry.IsFolder ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE)) {
    FILE_FACTS Usual = TRY(Folder.Describe(Entry.Path));
    FILE_FACTS Wanted = Usual;
    Wanted.Attributes |= Attributes;
    TRY(Folder.Change(Entry.Path, Usual, Wanted));
  }
  return Entry;
}

EFI_STATUS FolderFile::Close() {
  // This destroys the handle, so no member may be touched afterwards.
  Volume.CloseHandle(this);
  return EFI_SUCCESS;
}

EFI_STATUS FolderFile::Delete() {
  // The result is kept in a local, as Close destroys this object. The handle is closed even when
  // nothing was removed, which is why a failure is only a warning.
  bool Gone = CheckWritable() && Volume.Remove(Node);
  Close();
  return Gone ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

Result<> FolderFile::Read(size_t* Size, void* Buffer) {
  if (!Size) return EFI_INVALID_PARAMETER;
  TRY(CheckUsable());
  return Node->IsFolder ? ReadEntry(Size, Buffer) : ReadContent(Size, Buffer);
}

Result<> FolderFile::ReadContent(size_t* Size, void* Buffer) {
  if (!Buffer && *Size != 0) return EFI_INVALID_PARAMETER;
  // Takes the caller's size and leaves zero in its place, so an early failure reports no bytes
  // read.
  ByteSpan Room = WritableBytesAt(Buffer, std::exchange(*Size, 0));
  int Content = TRY(Volume.ContentOf(Node, false));
  // SetPosition accepts positions that a signed Linux offset cannot hold; those read nothing and
  // fail in the next test.
  if (Position <= INT64_MAX) *Size = TRY(ReadFrom(Content, Position, Room));
  // At the exact end a read succeeds with zero bytes, and beyond it fails: in a 10-byte file,
  // position 10 succeeds and 11 does not.
  if (*Size == 0 && Position > static_cast<uint64_t>(lseek(Content, 0, SEEK_END))) return EFI_DEVICE_ERROR;
  Position += *Size;
  return {};
}

Result<> FolderFile::ReadEntry(size_t* Size, void* Buffer) {
  // The names are listed once, at the start, so changes made during the reading do not shift the
  // remaining entries.
  if (Position == 0) {
    Entries = TRY(Volume.Folder.ListNames(Node->Path));
    // On FAT, each folder but the root holds these two entries.
    if (!Node->Path.empty()) Entries.insert(Entries.begin(), {".", ".."});
  }
  // Running out of names succeeds with a size of zero, which marks the end of the folder.
  for (; Position < Entries.size(); ++Position) {
    auto Facts = Volume.Folder.Describe(Node->Path + '/' + Entries[Position]);
    // The entry went away after the listing was taken.
    if (Facts.Status() == EFI_NOT_FOUND) continue;
    // A failed copy returns before the position moves, so the next call offers the same entry
    // again.
    TRY(CopyFileInfo(TRY(Facts), Entries[Position], Size, Buffer));
    ++Position;
    return {};
  }
  *Size = 0;
  return {};
}

Result<> FolderFile::Write(size_t* Size, const void* Buffer) {
  if (!Size || (!Buffer && *Size != 0)) return EFI_INVALID_PARAMETER;
  ByteView Data = BytesAt(Buffer, std::exchange(*Size, 0));
  if (Node->IsFolder) return EFI_UNSUPPORTED;
  TRY(CheckWritable());
  if (Data.empty()) return {};
  if (Host::FaultStrikes(Host::FAULT::FileWrite)) return EFI_DEVICE_ERROR;
  // The maximum catches a sum that wraps: at position 2^64 - 4, ten bytes would end at 6, but the
  // position itself is passed on and CheckRoom refuses it as too large.
  TRY(Volume.CheckRoom(Node, std::max(Position, Position + Data.size())));
  TRY(MarkForArchive());
  // The outcome is held back rather than passed on with TRY, so the position moves by the count in
  // *Size even when the write fails.
  Result<> Outcome = WriteTo(TRY(Volume.ContentOf(Node, true)), Position, Data, *Size);
  Position += *Size;
  return Outcome;
}

Result<> FolderFile::MarkForArchive() {
  // Runs once per handle, so later writes skip the look at the attributes.
  if (std::exchange(Marked, true)) return {};
  FILE_FACTS Old = TRY(Volume.Folder.Describe(Node->Path));
  if (Old.Attributes & EFI_FILE_ARCHIVE) return {};
  FILE_FACTS New = Old;
  New.Attributes |= EFI_FILE_ARCHIVE;
  return Volume.Folder.Change(Node->Path, Old, New);
}

Result<> FolderFile::GetPosition(uint64_t* Current) {
  if (!Current) return EFI_INVALID_PARAMETER;
  TRY(CheckUsable());
  if (Node->IsFolder) return EFI_UNSUPPORTED;
  *Current = Position;
  return {};
}

Result<> FolderFile::SetPosition(uint64_t Wanted) {
  TRY(CheckUsable());
  // A folder can only be rewound, which makes the next read list it afresh.
  if (Node->IsFolder && Wanted != 0) return EFI_UNSUPPORTED;
  // Other positions are taken as they are, even past the end; Read and Write judge them later.
  Position = Wanted == EFI_FILE_END_POSITION ? TRY(Volume.Folder.Describe(Node->Path)).Size : Wanted;
  return {};
}

// Each write has already reached Linux, where it outlives this process.
Result<> FolderFile::Flush() { return CheckWritable(); }

Result<> FolderFile::GetInfo(const EFI_GUID* Kind, size_t* Size, void* Buffer) {
  if (!Kind || !Size) return EFI_INVALID_PARAMETER;
  TRY(CheckUsable());
  if (*Kind == EFI_FILE_INFO::Guid)
    return CopyFileInfo(TRY(Volume.Folder.Describe(Node->Path)), NameOf(Node->Path), Size, Buffer);
  if (*Kind == EFI_FILE_SYSTEM_INFO::Guid) return GetVolumeInfo(Size, Buffer);
  // This record has no fixed part, only the label and its zero.
  if (*Kind == EFI_FILE_SYSTEM_VOLUME_LABEL::Guid) return CopyRecord({}, Volume.Folder.Label(), Size, Buffer);
  return EFI_UNSUPPORTED;
}

Result<> FolderFile::GetVolumeInfo(size_t* Size, void* Buffer) {
  SPACE Space = TRY(Volume.Space());
  std::u16string Label = Volume.Folder.Label();
  EFI_FILE_SYSTEM_INFO Info{.Size = SIZE_OF_EFI_FILE_SYSTEM_INFO + (Label.size() + 1) * sizeof(char16_t),
                            .ReadOnly = Volume.Limits.ReadOnly,
                            .VolumeSize = Space.Total,
                            .FreeSpace = Space.Free,
                            .BlockSize = BlockSize};
  return CopyRecord(BytesAt(&Info, SIZE_OF_EFI_FILE_SYSTEM_INFO), Label, Size, Buffer);
}

Result<> FolderFile::SetInfo(const EFI_GUID* Kind, size_t Size, const void* Buffer) {
  if (!Kind || !Buffer) return EFI_INVALID_PARAMETER;
  TRY(CheckUsable());
  // Whether the handle itself is writable is left to SetFileInfo, so one opened for reading can
  // still change times and attributes.
  if (Volume.Limits.ReadOnly) return EFI_WRITE_PROTECTED;
  ByteView Record = BytesAt(Buffer, Size);
  if (*Kind == EFI_FILE_INFO::Guid) return SetFileInfo(Record);
  if (*Kind == EFI_FILE_SYSTEM_INFO::Guid) return SetLabel(Record, SIZE_OF_EFI_FILE_SYSTEM_INFO);
  if (*Kind == EFI_FILE_SYSTEM_VOLUME_LABEL::Guid) return SetLabel(Record, 0);
  return EFI_UNSUPPORTED;
}

// A file that is read-only, or was opened for reading, keeps its name and size.
Result<> FolderFile::SetFileInfo(ByteView Record) {
  // The name lies behind the fixed part, so a record long enough to yield it also fills Info.
  std::u16string Name = TRY(TextAt(Record, SIZE_OF_EFI_FILE_INFO));
  EFI_FILE_INFO Info;
  CopyBytes(WritableBytesOf(Info), Record);
  FILE_FACTS Old = TRY(Volume.Folder.Describe(Node->Path));
  FILE_FACTS New{Info.FileSize,
                 Old.PhysicalSize,
                 TRY(ChooseTime(Old.Created, Info.CreateTime)),
                 TRY(ChooseTime(Old.Accessed, Info.LastAccessTime)),
                 TRY(ChooseTime(Old.Modified, Info.ModificationTime)),
                 Info.Attribute};
  if (New.Attributes & ~EFI_FILE_VALID_ATTR) return EFI_INVALID_PARAMETER;
  // The exclusive or leaves the bits that differ: folder 0x10 to 0x12 gives 0x02 and passes, while
  // 0x10 to 0x02 gives 0x12 and is refused.
  if ((New.Attributes ^ Old.Attributes) & EFI_FILE_DIRECTORY) return EFI_ACCESS_DENIED;

  // The comparison heeds case, so "a.txt" to "A.TXT" is a rename.
  bool Renames = Name != ToUcs2(NameOf(Node->Path));
  bool Resizes = New.Size != Old.Size;
  bool Fixed = !Writable || Old.Attributes & EFI_FILE_READ_ONLY || !Volume.Limits.CanRenameAndShorten;
  if ((Fixed && (Renames || Resizes)) || (Node->IsFolder && Resizes)) return EFI_ACCESS_DENIED;
  if (!Volume.Limits.CanRenameAndShorten) return {};
  // Room is checked before the rename, so a full volume leaves both name and size unchanged.
  if (Resizes) TRY(Volume.CheckRoom(Node, New.Size));
  // Updates the node's path, under which the next two steps find the file.
  if (Renames) TRY(Volume.Rename(Node, Name));
  // Must precede Change: truncating touches the modification time that Change may set, and Change
  // may also make the file read-only. CheckRoom has made sure that the size fits off_t.
  if (Resizes) TRY(CheckCall(ftruncate(TRY(Volume.ContentOf(Node, true)), static_cast<off_t>(New.Size))));
  return Volume.Folder.Change(Node->Path, Old, New);
}

Result<> FolderFile::SetLabel(ByteView Record, size_t Offset) {
  std::u16string Label = TRY(TextAt(Record, Offset));
  if (Label.size() > LongestLabel || !Volume.Limits.CanRenameAndShorten) return EFI_UNSUPPORTED;
  Volume.Folder.SetLabel(Label);
  return {};
}
