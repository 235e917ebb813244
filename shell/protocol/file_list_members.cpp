// The shell protocol's members for lists of files, which other images get as linked EFI_SHELL_FILE_INFO records.
#include "shell/lib/files/file_list.h"
#include "shell/lib/files/path.h"
#include "shell/protocol/file_members.h"

namespace {

using ENTRY = EFI_SHELL_FILE_INFO;

ENTRY* NextOf(const ENTRY* Entry) { return reinterpret_cast<ENTRY*>(Entry->Link.ForwardLink); }

// As a list of one.
Result<ENTRY*> MakeEntry() {
  ENTRY* Entry = TRY(Make<ENTRY>()).Release();
  Entry->Link = {&Entry->Link, &Entry->Link};
  return Entry;
}

void Unlink(ENTRY* Entry) {
  Entry->Link.BackLink->ForwardLink = Entry->Link.ForwardLink;
  Entry->Link.ForwardLink->BackLink = Entry->Link.BackLink;
}

void LinkAtTail(ENTRY* Head, ENTRY* Entry) {
  Unlink(Entry);
  Entry->Link = {&Head->Link, Head->Link.BackLink};
  Entry->Link.BackLink->ForwardLink = Head->Link.BackLink = &Entry->Link;
}

void ReleaseShellFileInfo(ENTRY* Entry) {
  Unlink(Entry);
  if (Entry->Handle) Member::CloseFile(Entry->Handle);
  FreePool(Entry->Info);
  FreePool(Entry->FileName);
  FreePool(Entry->FullName);
  FreePool(Entry);
}

// Appends to the caller's list, or makes it. On failure the list is as it was.
EFI_STATUS HandOut(FileList Files, ENTRY** List) {
  ENTRY* Made = TRY(MakeEntry());
  Finally Release{[&] { return Member::FreeFileList(&Made); }};
  for (LISTED_FILE& File : Files) {
    ENTRY* Entry = TRY(MakeEntry());
    LinkAtTail(Made, Entry);
    Entry->FullName = TRY(File.FullName.Release());
    Entry->FileName = TRY(TRY(String::From(File.FileName())).Release());
    Entry->Info = File.Info.Release();
  }

  if (!*List) *List = std::exchange(Made, nullptr);
  while (Made && NextOf(Made) != Made) LinkAtTail(*List, NextOf(Made));
  return EFI_SUCCESS;
}

}  // namespace

namespace Member {

EFI_STATUS FindFiles(const char16_t* Pattern, ENTRY** List) {
  if (!Pattern || !List) return EFI_INVALID_PARAMETER;
  return HandOut(TRY(SearchWildcardPath(Pattern)), List);
}

EFI_STATUS FindFilesInDir(SHELL_FILE_HANDLE Directory, ENTRY** List) {
  if (!Directory || !List) return EFI_INVALID_PARAMETER;
  *List = nullptr;
  return HandOut(TRY(FindFilesInDirectory(BorrowedFile{Directory})), List);
}

EFI_STATUS OpenFileList(char16_t* Pattern, uint64_t Mode, ENTRY** List) {
  if (!Pattern || !List || !*List) return EFI_INVALID_PARAMETER;
  // Callers see their text normalised. One that is so already may be a constant, and is left alone.
  auto Path = TRY(NormalizedPath(Pattern));
  if (Path != StringView{Pattern}) CopyToField({Pattern, Path.size() + 1}, Path);

  auto Absolute = MakeAbsolutePath(Path);
  if (Absolute.Status() == EFI_NOT_FOUND) return EFI_INVALID_PARAMETER;
  TRY(FindFiles(TRY(Absolute).CStr(), List));

  for (ENTRY* Entry = NextOf(*List); Entry != *List; Entry = NextOf(Entry))
    if (Entry->Status == EFI_SUCCESS && !Entry->Handle)
      Entry->Status = OpenFileByName(Entry->FullName, &Entry->Handle, Mode);
  return EFI_SUCCESS;
}

EFI_STATUS FreeFileList(ENTRY** List) {
  if (!List || !*List) return EFI_INVALID_PARAMETER;
  while (NextOf(*List) != *List) ReleaseShellFileInfo(NextOf(*List));
  FreePool(std::exchange(*List, nullptr));
  return EFI_SUCCESS;
}

EFI_STATUS RemoveDupInFileList(ENTRY** List) {
  if (!List || !*List) return EFI_INVALID_PARAMETER;
  Vector<StringView> Names;
  for (ENTRY* Entry = NextOf(*List); Entry != *List; Entry = NextOf(Entry)) TRY(Names.Append(ViewOf(Entry->FullName)));
  auto Repeated = TRY(FindRepeatedNames(Names));

  ENTRY* Next = NextOf(*List);
  for (bool IsRepeated : Repeated) {
    ENTRY* Entry = std::exchange(Next, NextOf(Next));
    if (IsRepeated) ReleaseShellFileInfo(Entry);
  }
  return EFI_SUCCESS;
}

}  // namespace Member
