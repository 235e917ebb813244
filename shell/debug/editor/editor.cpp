// The key loop, and the steps that the commands of both editors share.
#include "shell/debug/editor/editor.h"

#include "shell/debug/editor/files.h"
#include "shell/lib/text/collation.h"

namespace {

// Runs the editor key by key: redraw, show the cursor, wait for a key or the mouse, then run the
// matching command. Commands pass failures up as a status, and the loop puts them into words
// unless the failing step has already set a message. Cancelled takes the same way, so Escape in a
// question breaks off the whole command silently. Saving goes from the attribute checks through
// ReplaceContent to restoring the attributes, and only then counts the text as unmodified.
constexpr char16_t HelpKey = ControlCharacter(u'E');
constexpr char16_t LeaveHelpKey = ControlCharacter(u'W');
constexpr size_t HelpPageRows = 23;
constexpr size_t LongestSavePrompt = 49;
// A prompt of 60 characters keeps its first 46 and gets "...]", which makes 50.
constexpr size_t ShortenedSavePrompt = 46;

// Not every file system keeps attributes, and the content is safe by now, so a failure does not fail the save.
Result<> RestoreAttributes(StringView Name, uint64_t Attributes) {
  auto Saved = TRY(OpenFileByPathText(Name, OpenToWrite));
  auto Info = TRY(Saved.Info());
  // The exchange puts the wanted attributes in and gives the old ones, so nothing is written when
  // they are equal.
  if (std::exchange(Info->Attribute, Attributes) == Attributes) return {};
  return Saved.SetInfo(*Info);
}

}  // namespace

Result<> Editor::Open(MESSAGE StatusBarFailure) {
  auto Question = TextOf(SaveQuestion);
  if (!Question) {
    PrintHiiMessage(StatusBarFailure);
    return Question.error();
  }
  // Kept from the start, so that OfferToSave can still ask when there is no memory left to look
  // the text up.
  SaveQuestionText = std::move(*Question);
  ShellProtocol->DisablePageBreak();
  auto Opened = Screen.Open();
  if (!Opened) PrintHiiMessage(Text::EditorTitleBarFailed);
  return Opened;
}

Result<> Editor::Run() {
  while (!Exiting) {
    Redraw();
    if (Pointer.IsPresent()) Screen.Invert(Pointer.Place);
    Screen.Show(CursorPlace());
    auto Key = TRY(WaitForKeyOr(Pointer.InputEvent()));
    if (!Key) {
      // The mouse skips the clearing below, so a message stays until the next key.
      HandleMouse();
      continue;
    }
    Screen.NoteKey();
    // Must come before the command: ExplainFailure takes any message it finds for one that this
    // key's command has set.
    Status.Clear();
    if (auto Outcome = RunKey(*Key); !Outcome) ExplainFailure(Outcome.error());
    AfterKey();
  }
  return {};
}

void Editor::Redraw() {
  Screen.BlankTextRows();
  Draw();
}

Result<> Editor::RunKey(EFI_INPUT_KEY Key) {
  // F1 is index 0, so F3 runs the third menu item.
  if (Key.ScanCode >= SCAN_F1 && Key.ScanCode <= SCAN_F12) return RunFunctionKeyCommand(Key.ScanCode - SCAN_F1);
  if (Key.UnicodeChar == HelpKey) return ShowHelp();
  for (const MENU_BAR_ITEM& Item : Menu)
    if (Item.ControlLetter && Key.UnicodeChar == ControlCharacter(Item.ControlLetter)) return (this->*Item.Handler)();
  return HandleKey(Key);
}

Result<> Editor::RunFunctionKeyCommand(size_t Index) {
  return Index < Menu.size() ? (this->*Menu[Index].Handler)() : Tell(Text::EditorUnknownCommand);
}

void Editor::ExplainFailure(EFI_STATUS Error) {
  if (Error == Cancelled || Error == InputEnded || !Status.Message().empty()) return;
  if (Error == EFI_OUT_OF_RESOURCES) return Status.NoteLackOfMemory();
  Status.SetStatusBarText(Text::EditorTryAgain);
}

// Gives success, so a command can end with a message and ExplainFailure is not called.
Result<> Editor::Tell(MESSAGE Message) {
  Status.SetStatusBarText(Message);
  return {};
}

Result<> Editor::DrawHelp() {
  size_t Row = EditorScreen::FirstTextRow;
  auto PutLines = [&](StringView Lines) {
    // Row is shared by all the calls, so each text follows the last. Lines that would reach the
    // status bar's row are dropped.
    for (; !Lines.empty() && Row < Screen.LastRow(); ++Row) Screen.Put({0, Row}, TakeField(Lines, u'\n'), INK::Yellow);
  };
  Screen.BlankTextRows();
  PutLines(TRY(TextOf(Text::EditorHelpHeading)));
  // Items without a control letter are counted though not listed, as the number is that of the
  // function key: if the second item has none, the third still shows 3.
  size_t Number = 0;
  for (const MENU_BAR_ITEM& Item : Menu)
    if (++Number; Item.ControlLetter)
      PutLines(TRY(Format(TRY(TextOf(Text::EditorHelpRow)), Item.ControlLetter, Number, TRY(TextOf(Item.Name)))));
  PutLines(TRY(TextOf(Text::EditorHelpExit)));
  Row = HelpPageRows;
  PutLines(TRY(TextOf(Text::EditorHelpRule)));
  return {};
}

// Nothing is put back on leaving, as the loop redraws before its next wait.
Result<> Editor::ShowHelp() {
  Redraw();
  TRY(DrawHelp());
  Screen.Show({0, EditorScreen::FirstTextRow});
  while (TRY(WaitForEditorKey()).UnicodeChar != LeaveHelpKey) continue;
  return {};
}

Result<String> Editor::Ask(MESSAGE Prompt, size_t MaxLength) {
  Redraw();
  return ReadInputBarAnswer(Screen, TRY(TextOf(Prompt)), MaxLength);
}

// An empty answer brings the question again; Escape still gets out, through TRY.
Result<String> Editor::AskUntilAnswered(MESSAGE Prompt, size_t MaxLength) {
  while (true)
    if (auto Answer = TRY(Ask(Prompt, MaxLength)); !Answer.empty()) return Answer;
}

Result<char16_t> Editor::AskChoice(MESSAGE Prompt, StringView Letters) {
  Redraw();
  return ReadInputBarChoice(Screen, TRY(TextOf(Prompt)), Letters, CursorPlace());
}

// N and C both stop the caller here, unlike in OfferToSave, where N goes on without saving.
Result<> Editor::AskYesOrCancel(MESSAGE Prompt) {
  return TRY(AskChoice(Prompt, u"YNC")) == u'Y' ? EFI_SUCCESS : Cancelled;
}

Result<> Editor::OfferToSave() {
  if (!Modified) return {};
  Redraw();
  char16_t Choice = TRY(ReadInputBarChoice(Screen, SaveQuestionText, u"YNC", CursorPlace()));
  if (Choice == u'C') return Cancelled;
  // A failed save returns here, so ExitEditor does not go on to leave with the changes unsaved.
  if (Choice == u'Y') TRY(SaveInPlace());
  Status.Clear();
  return {};
}

Result<> Editor::ExitEditor() {
  TRY(OfferToSave());
  Exiting = true;
  return {};
}

Result<String> Editor::AskNameToSave(StringView CurrentName, MESSAGE ReadOnlyRefusal) {
  auto Prompt = TRY(Format(TRY(TextOf(Text::EditorFileToSave)), CurrentName));
  if (Prompt.size() > LongestSavePrompt) {
    Prompt.Truncate(ShortenedSavePrompt);
    TRY(Prompt.Append(u"...]"));
  }
  auto Name = TRY(ReadInputBarAnswer(Screen, Prompt, LongestAnswer));
  // Neither an empty name nor the current one is checked or asked about, so the caller must expect
  // an empty result.
  if (Name.empty() || IsSameTextIgnoringCase(Name, CurrentName)) return Name;
  if (!CheckEditorFileName(Name)) return Status.Fail(EFI_INVALID_PARAMETER, Text::EditorInvalidFileName);

  auto Existing = OpenFileByPathText(Name);
  // Only this status means that the name is free. After any other failure something may be there,
  // so the save is refused.
  if (Existing.Status() == EFI_NOT_FOUND) return Name;
  if (!Existing) return Status.Fail(Existing.error(), Text::EditorOpenFailed);
  auto Info = Existing->Info();
  if (!Info) return Status.Fail(Info.error(), Text::EditorAccessDenied);
  if ((*Info)->Attribute & EFI_FILE_READ_ONLY) return Status.Fail(EFI_ACCESS_DENIED, ReadOnlyRefusal);
  TRY(AskYesOrCancel(Text::EditorOverwrite));
  return Name;
}

Result<> Editor::ReplaceContent(StringView Name) {
  auto Target = FileReplacement::Begin(Name);
  if (!Target) return Status.Fail(EFI_LOAD_ERROR, Text::EditorCreateFailed);
  // The content is written in full before Commit, and a failed write never gets to it.
  auto Outcome = WriteContent(*Target);
  if (Outcome) {
    MoveCursor(0, EditorScreen::FirstTextRow);  // an exchange that breaks off prints where the content is
    Outcome = Target->Commit();
    if (!Outcome) Screen.NoteForeignText();
  }
  return Outcome ? EFI_SUCCESS : Status.Fail(EFI_LOAD_ERROR, Text::EditorWriteFailed);
}

Result<> Editor::SaveFile(StringView Name, size_t LineCount) {
  auto Old = QueryFileAttributes(Name);
  // Any other failure counts as having no old file: the save goes on, and no attributes are
  // restored.
  if (Old.Status() == EFI_OUT_OF_RESOURCES) return Old.error();
  if (Old && *Old & EFI_FILE_DIRECTORY) return Status.Fail(EFI_LOAD_ERROR, Text::EditorDirectoryNotSaved);
  if (Old && *Old & EFI_FILE_READ_ONLY) return Status.Fail(EFI_ACCESS_DENIED, Text::EditorReadOnlyNotSaved);
  TRY(ReplaceContent(Name));
  if (Old) Ignore(RestoreAttributes(Name, *Old));
  // Reached only once the content is in place, so after a failed save the editor still asks on
  // exit.
  Modified = false;
  Status.SetStatusBarText(Text::EditorLinesWrote, LineCount);
  return {};
}

void ReportEditorFailure(EFI_STATUS Error, const StatusBar& Status, MESSAGE WithMessage, MESSAGE Unknown) {
  // Comes first, so that lack of memory gets its own report whatever the status bar holds.
  if (Error == EFI_OUT_OF_RESOURCES) return Report(Text::AllocationFailed);
  PrintHiiMessage(Status.Message().empty() ? Unknown : WithMessage, Status.Message());
}
