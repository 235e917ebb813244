// Loading and saving in the hex editor, and the commands of its menu.
#include "shell/debug/arguments.h"
#include "shell/debug/editor/files.h"
#include "shell/debug/editor/hex/hex_editor.h"
#include "shell/lib/text/collation.h"

namespace {

constexpr size_t LongestNumber = 8;
constexpr size_t LongestBlockNumber = 16;

}  // namespace

constinit const MENU_BAR_ITEM HexEditor::MenuItems[] = {
    {u'G', Text::HexGoToOffset, &HexEditor::GoToHexOffsetCommand},
    {u'S', Text::HexSaveBuffer, &HexEditor::SaveHexBufferCommand},
    {u'Q', Text::EditorExit, &HexEditor::ExitEditor},
    {u'T', Text::HexSelectStart, &HexEditor::SelectBlockStartCommand},
    {u'D', Text::HexSelectEnd, &HexEditor::SelectBlockEndCommand},
    {u'X', Text::HexCut, &HexEditor::CutHexBytesCommand},
    {u'V', Text::HexPaste, &HexEditor::PasteHexBytesCommand},
    {u'O', Text::EditorOpenFile, &HexEditor::OpenHexFileCommand},
    {u'I', Text::HexOpenDisk, &HexEditor::OpenHexDiskCommand},
    {u'M', Text::HexOpenMemory, &HexEditor::OpenHexMemoryCommand},
};

HexEditor::HexEditor(StatusBar& Status, EFI_CPU_IO2_PROTOCOL* CpuIo)
    : Editor(Status, MenuItems, Text::HexAskToSave), CpuIo(CpuIo) {}

Result<> HexEditor::LoadHexBufferImage(const IMAGE_SOURCE& Source, bool Quiet) {
  Image = TRY(ReadHexImage(Source, CpuIo, Status));
  Modified = false;
  Lines = {};
  MoveHexCursor(0);
  Pointer.Place = CursorPlace();
  if (Quiet) return {};
  SelectStart = SelectEnd = std::nullopt;
  Status.SetStatusBarText(Text::EditorLinesRead, NumLines());
  return {};
}

Result<> HexEditor::LoadOrReload(const IMAGE_SOURCE& Source) {
  auto Loaded = LoadHexBufferImage(Source, /*Quiet=*/false);
  if (!Loaded) Reload();
  return Loaded;
}

Result<> HexEditor::WriteContent(FileReplacement& Target) {
  return Size() > 0 ? Target.Write(Image.Content.Gather(0, Size())) : Result<>{};
}

Result<> HexEditor::SaveHexFile(StringView Name) {
  auto NewName = TRY(String::From(Name));
  TRY(SaveFile(Name, NumLines()));
  if (!IsSameTextIgnoringCase(NewName, Image.Name)) Image.Name = std::move(NewName);
  Image.ReadOnly = false;
  return {};
}

Result<> HexEditor::SaveInPlace() {
  if (Image.ImageKind == IMAGE_KIND::File) return SaveHexFile(Image.Name);
  if (Image.HasWrongLength()) return Status.Fail(EFI_BAD_BUFFER_SIZE, Text::HexLengthChanged);
  if (!WriteDeviceImage(Image, CpuIo)) return EFI_LOAD_ERROR;
  Modified = false;
  return {};
}

Result<uint64_t> HexEditor::AskNumber(MESSAGE Prompt, size_t MaxLength, uint64_t Least) {
  while (true)
    if (auto Number = ConvertHexNumber(TRY(AskUntilAnswered(Prompt, MaxLength))); Number && *Number >= Least)
      return *Number;
}

Result<> HexEditor::GoToHexOffsetCommand() {
  auto Offset = ConvertHexNumber(TRY(AskUntilAnswered(Text::HexAskOffset, LongestNumber)));
  if (!Offset || *Offset >= Size()) return Tell(Text::HexInvalidOffset);
  MoveHexCursor(*Offset);
  return {};
}

Result<> HexEditor::SaveHexBufferCommand() {
  if (Image.ImageKind != IMAGE_KIND::File) {
    if (!Modified) return {};
    TRY(AskYesOrCancel(Text::HexAskDangerousSave));
    auto Saved = SaveInPlace();
    return Saved || Image.HasWrongLength() ? Saved : Status.Fail(Saved.error(), Text::HexWriteFailed);
  }
  auto Answer = TRY(AskNameToSave(Image.Name, Text::EditorAccessDenied));
  if (!Answer.empty() && !IsSameTextIgnoringCase(Answer, Image.Name)) return SaveHexFile(Answer);
  if (Image.ReadOnly) return Tell(Text::EditorAccessDenied);
  if (!Modified && QueryFileAttributes(Image.Name)) return {};
  return SaveInPlace();
}

Result<> HexEditor::SelectBlockStartCommand() {
  if (IsAtEnd() || (SelectEnd && *SelectEnd < Cursor)) return Tell(Text::HexInvalidBlockStart);
  SelectStart = Cursor;
  return {};
}

Result<> HexEditor::SelectBlockEndCommand() {
  if (IsAtEnd() || (SelectStart && Cursor < *SelectStart)) return Tell(Text::HexInvalidBlockEnd);
  SelectEnd = Cursor;
  return {};
}

Result<> HexEditor::CutHexBytesCommand() {
  if (!HasSelection()) return Tell(Text::HexNoSelection);
  const size_t Length = *SelectEnd - *SelectStart + 1;
  Clipboard = TRY(Bytes::From(Image.Content.Gather(*SelectStart, Length)));
  RemoveHexBytes(*SelectStart, Length);
  SelectStart = SelectEnd = std::nullopt;
  return {};
}

Result<> HexEditor::PasteHexBytesCommand() {
  if (Clipboard.empty()) return Tell(Text::HexNothingToPaste);
  TRY(Image.Content.Replace(Cursor, 0, Clipboard));
  Modified = true;
  MoveHexCursor(Cursor + Clipboard.size());
  return {};
}

Result<> HexEditor::OpenHexFileCommand() {
  TRY(OfferToSave());
  auto Name = AskUntilAnswered(Text::EditorFileToOpen, LongestAnswer);
  if (Name && CheckEditorFileName(*Name)) return LoadOrReload({IMAGE_KIND::File, *Name});
  Reload();
  return Name ? Tell(Text::EditorInvalidFileName) : Name.error();
}

Result<> HexEditor::OpenHexDiskCommand() {
  TRY(OfferToSave());
  auto Name = TRY(AskUntilAnswered(Text::HexAskDevice, LongestAnswer));
  uint64_t FirstBlock = TRY(AskNumber(Text::HexAskFirstBlock, LongestBlockNumber, 0));
  uint64_t BlockCount = TRY(AskNumber(Text::HexAskBlockCount, LongestNumber, 1));
  return LoadOrReload({IMAGE_KIND::Disk, Name, FirstBlock, BlockCount});
}

Result<> HexEditor::OpenHexMemoryCommand() {
  TRY(OfferToSave());
  uint64_t Address = TRY(AskNumber(Text::HexAskAddress, LongestNumber, 0));
  uint64_t Length = TRY(AskNumber(Text::HexAskSize, LongestNumber, 1));
  if (Address + Length - 1 > UINT32_MAX) return Tell(Text::HexInvalidParameter);
  return LoadOrReload({IMAGE_KIND::Memory, {}, Address, Length}) ? Result<>{} : Tell(Text::HexReadDeviceError);
}
