// The new content is written beside the old as NAME.new. Then the old steps aside as NAME.old, the new takes its name,
// and the old goes; or, where nothing can be renamed, the old goes and the new is written once more under its name.
#include "shell/lib/files/replace_file.h"

#include <algorithm>

#include "shell/lib/binding.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/print.h"

namespace {

constexpr size_t MaxStemLength = 240;  // leaves room for a suffix in a FAT name
constexpr size_t MaxSiblings = 1000;

// In one step, so that a failure leaves no file behind.
Result<ShellFile> CreateEmptyFile(const String& Path) {
  SHELL_FILE_HANDLE Handle = nullptr;
  TRY(ShellProtocol->CreateFile(Path.CStr(), 0, &Handle));
  return ShellFile{Handle};
}

// Literal formats, as fetching a message needs memory, and these lines must not be lost.
void TellWhereContentIs(StringView Target, StringView Refuge) {
  PrintFormatted(u"The content of '%H%s%N' is kept in '%H%s%N'.\r\n", Target, Refuge);
}

void TellWhatIsLeftOver(StringView Name) {
  PrintFormatted(u"'%H%s%N' is no longer needed, but could not be deleted.\r\n", Name);
}

// Free space as a file system reports it may be wrong, so this takes the room and gives it back.
Result<> ProveRoom(StringView Target, uint64_t Size, ByteView Filler) {
  auto ProbeName = TRY(FindUnusedName(Target, u"room"));
  auto Probe = TRY(CreateEmptyFile(ProbeName));
  Finally Remove{[&] {
    if (!Probe.Delete()) TellWhatIsLeftOver(ProbeName);
  }};
  for (uint64_t Done = 0; Done < Size; Done += Filler.size())
    TRY(Probe.Write(Filler.first(std::min<uint64_t>(Filler.size(), Size - Done))));
  return Probe.Flush();
}

// Leaves a whole copy or no file.
Result<> CopyToNewFile(const File& Source, uint64_t Size, const String& Path, ByteSpan Buffer) {
  TRY(Source.SetPosition(0));
  auto Copy = TRY(CreateEmptyFile(Path));
  Finally Remove{[&] { return Copy.Delete(); }};
  for (uint64_t Done = 0; Done < Size;) {
    size_t Count = TRY(Source.Read(Buffer));
    if (Count == 0) return EFI_DEVICE_ERROR;
    TRY(Copy.Write(Buffer.first(Count)));
    Done += Count;
  }
  TRY(Copy.Flush());
  Remove.Dismiss();
  return {};
}

}  // namespace

Result<String> FindUnusedName(StringView Target, StringView Suffix) {
  StringView Stem = Target.substr(0, Target.size() - LastItemOf(Target).size() + MaxStemLength);
  for (size_t Number = 0; Number < MaxSiblings; ++Number) {
    auto Name = TRY(Number == 0 ? Format(u"%s.%s", Stem, Suffix) : Format(u"%s.%s%d", Stem, Suffix, Number));
    auto Existing = OpenFileByPathText(Name);
    if (Existing.Status() == EFI_NOT_FOUND) return Name;
    TRY(Existing.Status());
  }
  return EFI_ACCESS_DENIED;
}

FileReplacement::~FileReplacement() {
  if (DraftFile && !DraftName.empty() && !DraftFile.Delete()) TellWhatIsLeftOver(DraftName);
}

Result<FileReplacement> FileReplacement::Begin(StringView Path) {
  FileReplacement Made;
  Made.Target = TRY(NormalizedPath(Path));
  auto Existing = OpenFileByPathText(Made.Target, OpenToWrite);
  if (Existing.Status() == EFI_NOT_FOUND) {
    TRY(MakeParentDirectory(Made.Target));
    Made.DraftName = TRY(String::From(Made.Target));
  } else {
    ShellFile Old = TRY(Existing);
    auto Info = Old.Info();
    if (Info.Status() == EFI_UNSUPPORTED) {
      Made.DraftFile = std::move(Old);  // "NUL" and its like are simply written to
      return Made;
    }
    if (TRY(Info)->Attribute & (EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY)) return EFI_ACCESS_DENIED;
    Made.Target.Truncate(TrimEnd(Made.Target, u"\\").size());
    Made.DraftName = TRY(FindUnusedName(Made.Target, u"new"));
  }
  Made.DraftFile = TRY(CreateEmptyFile(Made.DraftName));
  return Made;
}

Result<> FileReplacement::Write(ByteView Data) {
  if (!Failed(WriteStatus)) WriteStatus = DraftFile.Write(Data).Status();
  return WriteStatus;
}

Result<> FileReplacement::Commit() {
  TRY(WriteStatus);
  if (DraftName.empty()) return DraftFile.Close();
  TRY(DraftFile.Flush());
  if (DraftName == Target) return DraftFile.Close();

  auto Old = TRY(OpenFileByPathText(Target, OpenToWrite));
  auto Renamed = ExchangeByRenaming(Old, LastItemOf(Target));
  return Renamed.Status() == EFI_UNSUPPORTED ? ExchangeByCopying(Old) : Renamed;
}

Result<> FileReplacement::RenameOver(ShellFile New, StringView NewName, StringView Path) {
  FileReplacement Exchange;  // without a DraftName, so that no failure deletes the new file
  Exchange.Target = TRY(String::From(Path));
  Exchange.DraftFile = std::move(New);
  auto Old = TRY(OpenFileByPathText(Path, OpenToWrite));
  EFI_STATUS Status = Exchange.ExchangeByRenaming(Old, NewName).Status();
  return Status == EFI_UNSUPPORTED ? EFI_ACCESS_DENIED : Status;
}

// EFI_UNSUPPORTED, with nothing changed, where the file system cannot rename.
Result<> FileReplacement::ExchangeByRenaming(ShellFile& Old, StringView NewName) {
  // All that needs memory comes first, so that its lack cannot stop the exchange halfway.
  auto AsideName = TRY(FindUnusedName(Target, u"old"));
  auto StepAside = TRY(FileInfo::From(*TRY(Old.Info()), LastItemOf(AsideName)));
  auto StepBack = TRY(FileInfo::From(*StepAside, TRY(Old.Info()).Name()));
  auto TakeOver = TRY(FileInfo::From(*TRY(DraftFile.Info()), NewName));

  EFI_STATUS Status = Old.SetInfo(*StepAside).Status();
  if (Status == EFI_ACCESS_DENIED) return EFI_UNSUPPORTED;  // as some file systems put it
  TRY(Status);
  if (OpenFileByPathText(AsideName).Status() == EFI_NOT_FOUND) return EFI_UNSUPPORTED;  // others ignore the name

  if (auto Taken = DraftFile.SetInfo(*TakeOver); !Taken) {
    if (Old.SetInfo(*StepBack)) return Taken;
    TellWhereContentIs(Target, AsideName);
    return EFI_DEVICE_ERROR;
  }
  DraftName.Clear();
  // The old content goes only when the new name has reached the medium.
  if (auto Flushed = DraftFile.Flush(); !Flushed) {
    TellWhereContentIs(Target, AsideName);
    return Flushed;
  }
  if (!Old.Delete()) TellWhatIsLeftOver(AsideName);
  return DraftFile.Close();
}

Result<> FileReplacement::ExchangeByCopying(ShellFile& Old) {
  uint64_t OldSize = TRY(QueryOpenFileSize(Old));
  uint64_t NewSize = TRY(QueryOpenFileSize(DraftFile));
  auto Buffer = TRY(Bytes::OfSize(std::min(NewSize, CopyBufferSize)));
  if (NewSize > OldSize) TRY(ProveRoom(Target, NewSize - OldSize, Buffer));

  // A deletion that failed may have got halfway, so from here on the draft outlives every failure.
  String Refuge = std::move(DraftName);
  auto Outcome = Old.Delete();
  if (Outcome) Outcome = CopyToNewFile(DraftFile, NewSize, Target, Buffer);
  if (!Outcome) {
    TellWhereContentIs(Target, Refuge);
  } else if (!DraftFile.Delete()) {
    TellWhatIsLeftOver(Refuge);
  }
  return Outcome;
}
