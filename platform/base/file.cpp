#include "platform/base/file.h"

#include "platform/base/protocol.h"

Result<FileInfo> FileInfo::Adopt(Bytes Record) {
  size_t Size = Record.size() / sizeof(char16_t) * sizeof(char16_t);
  if (Size <= SIZE_OF_EFI_FILE_INFO) return EFI_VOLUME_CORRUPTED;
  Record[Size - 2] = Record[Size - 1] = 0;
  FileInfo Info;
  Info.Record.Reset(reinterpret_cast<EFI_FILE_INFO*>(Record.Release()));
  Info->Size = SIZE_OF_EFI_FILE_INFO + (Info.Name().size() + 1) * sizeof(char16_t);
  return Info;
}

Result<FileInfo> FileInfo::From(const EFI_FILE_INFO& Fields, StringView Name) {
  Bytes Record;
  TRY(Record.Reserve(SIZE_OF_EFI_FILE_INFO + (Name.size() + 1) * sizeof(char16_t)));
  TRY(Record.AppendAll(BytesAt(&Fields, SIZE_OF_EFI_FILE_INFO)));
  TRY(AppendText(Record, Name));
  return Adopt(std::move(Record));
}

File& File::operator=(File&& Other) {
  Ignore(Close());
  Handle = Other.Release();
  return *this;
}

Result<File> File::OpenRoot(EFI_HANDLE Volume) {
  auto* FileSystem = TRY(HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(Volume));
  EFI_FILE_PROTOCOL* Root = nullptr;
  TRY(FileSystem->OpenVolume(FileSystem, &Root));
  return File{Root};
}

Result<File> File::OpenPath(DevicePathView Path, uint64_t Mode, uint64_t Attributes) {
  auto [Volume, Names] = TRY(LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, Path));
  auto Current = TRY(OpenRoot(Volume));
  for (DeviceNode Node : Names) {
    if (!Node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return EFI_INVALID_PARAMETER;
    auto Name = TRY(TextFromBytes(Node.Data()));
    bool Last = Names.After(Node).empty();
    Current = TRY(Current.Open(Name, Last ? Mode : Mode & ~EFI_FILE_MODE_CREATE, Last ? Attributes : 0));
  }
  return Current;
}

Result<File> File::Open(StringView Name, uint64_t Mode, uint64_t Attributes) const {
  TerminatedText Terminated;
  TRY(Terminated.Assign(Name));
  EFI_FILE_PROTOCOL* Opened = nullptr;
  TRY(Handle->Open(Handle, &Opened, Terminated.CStr(), Mode, Attributes));
  return File{Opened};
}

Result<size_t> File::Read(ByteSpan Buffer) const {
  size_t Size = Buffer.size();
  if (Size) TRY(Handle->Read(Handle, &Size, Buffer.data()));
  return Size;
}

Result<Bytes> File::ReadAll() const {
  auto Data = TRY(Bytes::OfSize(TRY(Info())->FileSize));
  TRY(SetPosition(0));
  for (ByteSpan Rest = Data; !Rest.empty();) {
    size_t Size = TRY(Read(Rest));
    if (Size == 0) return EFI_END_OF_FILE;
    Rest = Rest.subspan(Size);
  }
  return Data;
}

Result<FileInfo> File::ReadEntry() const {
  auto Record = TRY(FetchSized([&](size_t* Size, void* Buffer) {
    // Asking with no room at all would look like the end of the folder on some file systems.
    if (*Size) return Handle->Read(Handle, Size, Buffer);
    constexpr size_t UsualNameSize = 128;
    *Size = SIZE_OF_EFI_FILE_INFO + UsualNameSize;
    return EFI_BUFFER_TOO_SMALL;
  }));
  if (Record.empty()) return FileInfo{};
  return FileInfo::Adopt(std::move(Record));
}

Result<> File::Write(ByteView Data) const {
  size_t Size = Data.size();
  if (Size) TRY(Handle->Write(Handle, &Size, Data.data()));
  return Size == Data.size() ? EFI_SUCCESS : EFI_VOLUME_FULL;
}

Result<Bytes> File::ReadInformation(const EFI_GUID& Kind) const {
  return FetchSized([&](size_t* Size, void* Buffer) { return Handle->GetInfo(Handle, &Kind, Size, Buffer); });
}

Result<> File::Delete() {
  auto* Doomed = Release();
  EFI_STATUS Status = Doomed->Delete(Doomed);
  return Status == EFI_WARN_DELETE_FAILURE ? EFI_ACCESS_DENIED : Status;
}

Result<> File::Close() {
  auto* Open = Release();
  return Open ? Open->Close(Open) : EFI_SUCCESS;
}
