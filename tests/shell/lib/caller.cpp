// An application for the tests, which calls the protocol of the Shell that runs it. Its first argument is its job.
#include <algorithm>
#include <array>

#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/uefi/image.h"
#include "shell/lib/binding.h"
#include "shell/lib/files/line_reader.h"
#include "shell/lib/files/replace_file.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/text/print.h"

namespace {

using Words = std::span<const char16_t* const>;

EFI_STATUS ShowArguments(Words) {
  for (const char16_t* Word : Words{ShellParameters->Argv, ShellParameters->Argc}) PrintFormatted(u"[%s]", Word);
  auto* Image = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  return PrintFormatted(u"\n%s\n", TRY(TextFromBytes(BytesAt(Image->LoadOptions, Image->LoadOptionsSize))));
}

EFI_STATUS ShowState(Words) {
  return PrintFormatted(u"root %d script %d colour %s\n", ShellProtocol->IsRootShell(), ShellProtocol->BatchIsActive(),
                        ViewOf(ShellProtocol->GetEnv(u"colour")));
}

// The protocol as any image finds it, by its GUID alone: its version, and how many of its members are missing.
EFI_STATUS ShowProtocol(Words) {
  auto* Found = TRY(LocateProtocol<EFI_SHELL_PROTOCOL>());
  std::array<uint64_t, sizeof(EFI_SHELL_PROTOCOL) / sizeof(uint64_t)> Slots{};
  CopyBytes(WritableBytesOf(Slots), BytesOf(*Found));
  constexpr size_t VersionSlot = offsetof(EFI_SHELL_PROTOCOL, MajorVersion) / sizeof(uint64_t);
  size_t Missing = 0;
  for (size_t Slot = 0; Slot < Slots.size(); ++Slot) Missing += Slot != VersionSlot && Slots[Slot] == 0;
  return PrintFormatted(u"shell %d.%d, %d missing\n", Found->MajorVersion, Found->MinorVersion, Missing);
}

// A line, and the environment to run it in.
EFI_STATUS ExecuteLine(Words Rest) {
  Vector<const char16_t*> Environment = TRY(Vector<const char16_t*>::From(Rest.subspan(1)));
  TRY(Environment.Append(nullptr));
  EFI_STATUS Code = EFI_SUCCESS;
  EFI_STATUS Status =
      ShellProtocol->Execute(&ThisImage, Rest[0], Rest.size() > 1 ? Environment.data() : nullptr, &Code);
  return PrintFormatted(u"executed: %r, %d\n", Status, static_cast<uint32_t>(Code));
}

EFI_STATUS EndWithError(Words Rest) { return EFI_STATUS{EFI_ERROR_BIT | GetNumberFromText(Rest[0])}; }

EFI_STATUS ShowLines(Words Rest) {
  auto Source = TRY(OpenFileByPathText(Rest.empty() ? u">i" : Rest[0]));
  LineReader Reader{Source};
  while (auto Line = Reader.FetchLineFromFile()) PrintFormatted(u"[%s]", *Line);
  return PrintFormatted(u"\n");
}

// Through the system table's console, as an image does that knows nothing of the Shell.
EFI_STATUS SayOnConsole(Words Rest) {
  for (const char16_t* Word : Rest) TRY(PrintToConsole(u"%s\r\n", Word));
  return EFI_SUCCESS;
}

// Standard input in pieces of the size given, each in brackets, up to the read that gives nothing. An input that does
// not end shows as one that repeats.
EFI_STATUS ShowInput(Words Rest) {
  constexpr size_t MaxReads = 8;
  for (size_t Reads = 0; Reads < MaxReads; ++Reads) {
    char16_t Piece[32] = {};
    size_t Size = std::min<size_t>(GetNumberFromText(Rest[0]), sizeof Piece - sizeof(char16_t));
    TRY(ShellProtocol->ReadFile(ShellParameters->StdIn, &Size, Piece));
    if (Size == 0) return PrintFormatted(u"<end>\n");
    PrintFormatted(u"[%s]", Piece);
  }
  return PrintFormatted(u"\n");
}

// Frees the list too.
EFI_STATUS ForEachFile(EFI_SHELL_FILE_INFO* List, auto Visit) {
  Finally Free{[&] { return ShellProtocol->FreeFileList(&List); }};
  for (LIST_ENTRY* Link = List->Link.ForwardLink; Link != &List->Link; Link = Link->ForwardLink)
    TRY(Visit(*reinterpret_cast<EFI_SHELL_FILE_INFO*>(Link)));
  return EFI_SUCCESS;
}

// What a pattern matches; and, behind each directory, its entries as the open directory tells them.
EFI_STATUS ListFiles(Words Rest) {
  EFI_SHELL_FILE_INFO* Matches = nullptr;
  TRY(ShellProtocol->FindFiles(Rest[0], &Matches));
  return ForEachFile(Matches, [](const EFI_SHELL_FILE_INFO& Match) -> EFI_STATUS {
    PrintFormatted(u"%s\n", Match.FullName);
    EFI_SHELL_FILE_INFO* Entries = nullptr;
    if (Failed(ShellProtocol->FindFilesInDir(TRY(OpenFileByPathText(Match.FullName)).Get(), &Entries)))
      return EFI_SUCCESS;
    return ForEachFile(Entries, [](auto& Entry) { return PrintFormatted(u"  %s\n", Entry.FullName); });
  });
}

// A file, and the pieces of its new content. The piece "drop" gives up.
EFI_STATUS ReplaceContent(Words Rest) {
  auto Replacement = TRY(FileReplacement::Begin(Rest[0]));
  for (StringView Piece : Rest.subspan(1)) {
    if (Piece == u"drop") return EFI_ABORTED;
    // As a careless caller would: Commit must notice.
    Ignore(Replacement.Write(BytesOf(TRY(Narrow(Piece)))));
  }
  return StatusOf(Replacement.Commit());
}

struct JOB {
  StringView Name;
  EFI_STATUS (*Run)(Words Rest);
};

constexpr JOB Jobs[] = {{u"arguments", ShowArguments}, {u"state", ShowState},       {u"execute", ExecuteLine},
                        {u"fail", EndWithError},       {u"lines", ShowLines},       {u"list", ListFiles},
                        {u"replace", ReplaceContent},  {u"protocol", ShowProtocol}, {u"say", SayOnConsole},
                        {u"input", ShowInput}};

}  // namespace

EFI_STATUS ImageMain() {
  TRY(ReinitializeShellLibrary());
  Words All{ShellParameters->Argv, ShellParameters->Argc};
  for (const JOB& Job : Jobs)
    if (All.size() > 1 && Job.Name == All[1]) return Job.Run(All.subspan(2));
  return EFI_INVALID_PARAMETER;
}
