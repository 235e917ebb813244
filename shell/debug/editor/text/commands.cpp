// The text editor's files, and the commands of its menu.
#include "shell/debug/editor/files.h"
#include "shell/debug/editor/text/text_editor.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/numbers.h"

namespace {

// Loads and saves the text editor's file, and carries out the commands of its menu. A command asks
// its questions first, then changes Buffer and places the cursor with MoveTextCursor. A failed
// step or an Escape travels through TRY as an error and ends the command there. Commands that
// change the text go through CheckWritable before they do so, and set Modified once the change has
// succeeded.
constexpr size_t LongestLineNumber = 6;
constexpr size_t LongestSearch = 40;

MESSAGE DescribeOpenFailure(EFI_STATUS Error) {
  switch (Error) {
    case EFI_WRITE_PROTECTED:
    case EFI_ACCESS_DENIED:
    case EFI_NO_MEDIA:
    case EFI_MEDIA_CHANGED: return Text::EditorAccessDenied;
    case EFI_VOLUME_CORRUPTED:
    case EFI_VOLUME_FULL:
    case EFI_DEVICE_ERROR: return Text::EditDiskError;
    default: return Text::EditInvalidPath;
  }
}

// The lack of memory has its own message.
EFI_STATUS FailToLoad(StatusBar& Status, EFI_STATUS Cause, EFI_STATUS Error, MESSAGE Message) {
  return Cause == EFI_OUT_OF_RESOURCES ? Cause : Status.Fail(Error, Message);
}

EFI_STATUS FailToOpen(StatusBar& Status, EFI_STATUS Error) {
  // The error is both cause and result, so the caller gets it unchanged while the bar shows the
  // message chosen for it.
  return FailToLoad(Status, Error, Error, DescribeOpenFailure(Error));
}

}  // namespace

// The file type stands here twice, once under a letter and once under CHAR_NULL.
constinit const MENU_BAR_ITEM TextEditor::MenuItems[] = {
    {u'G', Text::EditGoToLine, &TextEditor::GoToTextLineCommand},
    {u'S', Text::EditSaveFile, &TextEditor::SaveTextFileCommand},
    {u'Q', Text::EditorExit, &TextEditor::ExitEditor},
    {u'F', Text::EditSearch, &TextEditor::SearchTextCommand},
    {u'R', Text::EditReplace, &TextEditor::ReplaceTextCommand},
    {u'K', Text::EditCutLine, &TextEditor::CutEditorLine},
    {u'U', Text::EditPasteLine, &TextEditor::PasteTextLineCommand},
    {u'O', Text::EditorOpenFile, &TextEditor::OpenTextFileCommand},
    {u'T', Text::EditFileType, &TextEditor::SwitchTextFileType},
    {CHAR_NULL, Text::EditFileType, &TextEditor::SwitchTextFileType},
};

TextEditor::TextEditor(StatusBar& Status) : Editor(Status, MenuItems, Text::EditAskToSave) {}

Result<TextBuffer> TextEditor::ReadTextFile(const File& Opened, bool& IsReadOnly) {
  auto Info = Opened.Info();
  if (!Info) return FailToLoad(Status, Info.error(), EFI_LOAD_ERROR, Text::EditDiskError);
  // The firmware opens directories as it does files, so they are turned away here, before anything
  // is read.
  if (Info->IsDirectory()) return Status.Fail(EFI_INVALID_PARAMETER, Text::EditDirectory);
  IsReadOnly = (*Info)->Attribute & EFI_FILE_READ_ONLY;
  auto Content = Opened.ReadAll();
  if (!Content) return FailToLoad(Status, Content.error(), EFI_LOAD_ERROR, Text::EditReadFailed);
  auto Decoded = TextBuffer::Decode(*Content);
  if (!Decoded) return FailToLoad(Status, Decoded.error(), EFI_LOAD_ERROR, Text::EditFormatWrong);
  return Decoded;
}

Result<TextBuffer> TextEditor::StartNewFile(StringView Name) {
  if (auto Tested = TestNewFileName(Name); !Tested) return FailToOpen(Status, Tested.error());
  auto Empty = TRY(TextBuffer::Decode({}));
  // Decode takes empty content for ASCII. The new text keeps the type of the buffer that it
  // replaces instead.
  Empty.FileType = Buffer.FileType;
  return Empty;
}

Result<> TextEditor::LoadTextEditorFile(StringView Name, bool Quiet) {
  // Copied before anything changes: Name can be a view of FileName itself, as in the reload after
  // a failed open, and a copy that fails must leave the old file in place.
  auto NewName = TRY(String::From(Name));
  auto Opened = OpenFileByPathText(Name);
  if (!Opened && Opened.error() != EFI_NOT_FOUND) return FailToOpen(Status, Opened.error());
  bool IsReadOnly = false;
  // A failure returns from here before the assignment, so the old text, name and flags all stay
  // together.
  Buffer = TRY(Opened ? ReadTextFile(*Opened, IsReadOnly) : StartNewFile(Name));
  FileName = std::move(NewName);
  ReadOnly = IsReadOnly;
  Modified = false;
  Rows = Columns = {};
  // Follows the reset of Rows and Columns, from which CursorPlace is worked out.
  Pointer.Place = CursorPlace();
  // An empty file still has one line in the buffer, and is reported as 0 lines.
  bool IsEmpty = LastLine() == 0 && LineLength() == 0;
  if (!Quiet) Status.SetStatusBarText(Text::EditorLinesRead, IsEmpty ? 0 : Buffer.NumLines());
  return {};
}

Result<> TextEditor::StoreTextEditorFile(StringView Name) {
  auto NewName = TRY(String::From(Name));
  // The new name is taken over, and ReadOnly dropped, only after the file has been saved.
  TRY(SaveFile(Name, Buffer.NumLines()));
  FileName = std::move(NewName);
  ReadOnly = false;
  return {};
}

Result<> TextEditor::GoToTextLineCommand() {
  auto Answer = TRY(Ask(Text::EditAskLine, LongestLineNumber));
  if (Answer.empty()) return {};
  // An answer that is no number becomes 0 and fails the range check with the others. Lines count
  // from 1 for the user and from 0 in the buffer, so 1 goes to row 0.
  size_t Line = OrEmpty(ConvertPlainNumber(Trim(Answer)));
  if (Line < 1 || Line > Buffer.NumLines()) return Tell(Text::EditNoSuchLine);
  MoveTextCursor({Line - 1, 0});
  return {};
}

Result<> TextEditor::SaveTextFileCommand() {
  auto Answer = TRY(AskNameToSave(FileName, Text::EditTargetReadOnly));
  StringView Name = Answer.empty() ? FileName : Answer;
  // A read-only text can still be saved under another name. A name that differs only in case
  // counts as the same.
  if (ReadOnly && IsSameTextIgnoringCase(Name, FileName)) return Tell(Text::EditorAccessDenied);
  // Nothing to write if the name is kept, the text is unchanged and the file exists. A new file
  // that is not on the disk yet is written even when unchanged.
  if (Answer.empty() && !Modified && QueryFileAttributes(Name)) return {};
  return StoreTextEditorFile(Name);
}

Result<> TextEditor::OpenTextFileCommand() {
  // Comes first, because loading replaces Buffer. An error here ends the command with the text
  // untouched.
  TRY(OfferToSave());
  auto Name = TRY(AskUntilAnswered(Text::EditorFileToOpen, LongestAnswer));
  Result<> Loaded = CheckEditorFileName(Name) ? LoadTextEditorFile(Name, /*Quiet=*/false)
                                              : Status.Fail(EFI_INVALID_PARAMETER, Text::EditorInvalidFileName);
  // Quiet, so that the status bar keeps the message of the failure.
  if (!Loaded) Ignore(LoadTextEditorFile(FileName, /*Quiet=*/true));
  return Loaded;
}

Result<> TextEditor::FindTextFromCursor(StringView Wanted, size_t Offset) {
  // The column may lie beyond the line's end; Find then goes on with the next row.
  auto Match = Buffer.Find(Wanted, {Rows.Position, Columns.Position + Offset});
  if (!Match) return Status.Fail(EFI_NOT_FOUND, Text::EditNotFound);
  MoveTextCursor(*Match);
  return {};
}

Result<> TextEditor::AskToFindNext() {
  // A no becomes Cancelled, so the caller's TRY ends its loop just as for an Escape.
  return TRY(AskChoice(Text::EditAskFindNext, u"YN")) == u'Y' ? EFI_SUCCESS : Cancelled;
}

Result<> TextEditor::SearchTextCommand() {
  auto Wanted = TRY(Ask(Text::EditAskSearch, LongestSearch));
  if (Wanted.empty()) return {};
  // The first search includes the cursor's own place. Later ones skip the whole match, so "aa" in
  // "aaaa" is found at columns 0 and 2. The loop ends only through a TRY: no further match, a no,
  // or a failed question.
  for (size_t Offset = 0;; Offset = Wanted.size()) {
    TRY(FindTextFromCursor(Wanted, Offset));
    TRY(AskToFindNext());
  }
}

Result<> TextEditor::ReplaceTextCommand() {
  auto Wanted = TRY(Ask(Text::EditAskSearch, LongestSearch));
  if (Wanted.empty()) return {};
  auto Replacement = TRY(Ask(Text::EditAskReplacement, LongestSearch));
  for (size_t Offset = 0;;) {
    TRY(FindTextFromCursor(Wanted, Offset));
    char16_t Choice = TRY(AskChoice(Text::EditAskReplace, u"YNAC"));
    if (Choice == u'C') return {};
    // A read-only text can still be stepped through with N; only Y and A need to write.
    if (Choice != u'N') TRY(CheckWritable());
    // The cursor is still on the match just shown, so ReplaceAll begins with that one and works on
    // to the end of the text.
    if (Choice == u'A') break;
    // After an N the match is passed over whole. After a Y, a replacement that has characters is
    // passed over instead, so "a" turned into "aa" is not found again.
    Offset = Wanted.size();
    if (Choice == u'Y') {
      TRY(ReplaceAtCursor(Wanted.size(), Replacement));
      Offset = Replacement.empty() ? 1 : Replacement.size();
    }
    TRY(AskToFindNext());
  }
  TRY(Buffer.ReplaceAll(Wanted, Replacement, Cursor()));
  Modified = true;
  return {};
}

Result<> TextEditor::CutEditorLine() {
  // A refused cut also forgets the line that was cut before.
  if (ReadOnly) CutBuffer.reset();
  TRY(CheckWritable());
  if (Rows.Position == LastLine() && LineLength() == 0) return Tell(Text::EditNothingToCut);
  CutBuffer = TRY(Buffer.CutLine(Rows.Position));
  Modified = true;
  // The row may now hold a shorter line, or be past the last one; MoveTextCursor puts it right.
  MoveTextCursor({Rows.Position, 0});
  return {};
}

Result<> TextEditor::PasteTextLineCommand() {
  if (!CutBuffer) return Tell(Text::EditNoLineToPaste);
  TRY(CheckWritable());
  // The line goes in above the cursor's. CutBuffer is kept, so it can be pasted again.
  TRY(Buffer.InsertLine(Rows.Position, *CutBuffer));
  Modified = true;
  MoveTextCursor({Rows.Position, 0});
  return {};
}

Result<> TextEditor::SwitchTextFileType() {
  TRY(CheckWritable());
  // The characters in memory stay as they are. The type matters when the text is encoded.
  Buffer.FileType = Buffer.FileType == ENCODING::Ascii ? ENCODING::Ucs2 : ENCODING::Ascii;
  Modified = true;
  return {};
}
