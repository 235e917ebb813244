// The members of the console logger, and the page break.
#include "shell/console/logger.h"

#include "shell/console/break_keys.h"
#include "shell/core_messages.h"
#include "shell/lib/binding.h"
#include "shell/lib/text/prompt.h"
#include "shell/state.h"
#include "shell/streams/console_files.h"

ConsoleLogger::ConsoleLogger()
    : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL{.Reset = Thunk<&ConsoleLogger::OnReset>,
                                      .OutputString = Thunk<&ConsoleLogger::OnOutputString>,
                                      .TestString = Thunk<&ConsoleLogger::OnTestString>,
                                      .QueryMode = Thunk<&ConsoleLogger::OnQueryMode>,
                                      .SetMode = Thunk<&ConsoleLogger::OnSetMode>,
                                      .SetAttribute = Thunk<&ConsoleLogger::OnSetAttribute>,
                                      .ClearScreen = Thunk<&ConsoleLogger::OnClearScreen>,
                                      .SetCursorPosition = Thunk<&ConsoleLogger::OnSetCursorPosition>,
                                      .EnableCursor = Thunk<&ConsoleLogger::OnEnableCursor>,
                                      .Mode = SystemTable->ConOut->Mode},
      WrappedConOut(SystemTable->ConOut) {}

ConsoleLogger::~ConsoleLogger() { ShellState.Logger = nullptr; }

Result<> ConsoleLogger::Install() {
  TRY(AllocateConsoleHistory());
  Installed = TRY(InstalledProtocol::Install<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(ThisImage, this));
  Replacement.Replace(this, ThisImage);
  ShellState.Logger = this;
  return {};
}

void ConsoleLogger::NotePrompt() {
  OutputEnabled = true;
  RowsSincePrompt = 0;
}

Result<> ConsoleLogger::AllocateConsoleHistory() {
  Mode = WrappedConOut->Mode;
  return History.Restart(TRY(QueryScreenSize(WrappedConOut)), *Mode);
}

void ConsoleLogger::RedrawIf(bool ViewMoved) {
  if (!ViewMoved) return;
  WrappedConOut->ClearScreen(WrappedConOut);
  History.RedrawConsoleFromHistory(WrappedConOut);
}

Result<> ConsoleLogger::OnReset(bool Extended) {
  TRY(WrappedConOut->Reset(WrappedConOut, Extended));
  return AllocateConsoleHistory();
}

EFI_STATUS ConsoleLogger::OnQueryMode(size_t Number, size_t* Columns, size_t* Rows) {
  return WrappedConOut->QueryMode(WrappedConOut, Number, Columns, Rows);
}

Result<> ConsoleLogger::OnSetMode(size_t Number) {
  TRY(WrappedConOut->SetMode(WrappedConOut, Number));
  TRY(AllocateConsoleHistory());
  Ignore(OnClearScreen());
  return {};
}

Result<> ConsoleLogger::OnSetAttribute(size_t Attribute) {
  TRY(WrappedConOut->SetAttribute(WrappedConOut, Attribute));
  History.SetAttribute(Attribute);
  return {};
}

Result<> ConsoleLogger::OnClearScreen() {
  if (ShellState.StartOptions.OptNoConsoleOut) return EFI_UNSUPPORTED;
  TRY(WrappedConOut->ClearScreen(WrappedConOut));
  History.Clear();
  return {};
}

Result<> ConsoleLogger::OnSetCursorPosition(size_t Column, size_t Row) {
  if (ShellState.StartOptions.OptNoConsoleOut) return EFI_UNSUPPORTED;
  TRY(WrappedConOut->SetCursorPosition(WrappedConOut, Column, Row));
  History.SetCursor(Column, Row);
  return {};
}

Result<> ConsoleLogger::OnEnableCursor(bool Visible) {
  TRY(WrappedConOut->EnableCursor(WrappedConOut, Visible));
  History.SetCursorVisible(Visible);
  return {};
}

EFI_STATUS ConsoleLogger::OnOutputString(const char16_t* Text) {
  if (ShellState.StartOptions.OptNoConsoleOut) return EFI_UNSUPPORTED;
  if (!Text) return EFI_INVALID_PARAMETER;
  WaitWhileOutputHalted();
  if (!OutputEnabled) return EFI_DEVICE_ERROR;
  return ShellState.PageBreakOn ? OutputInPages(Text).Status() : OutputAndRecordText(Text);
}

EFI_STATUS ConsoleLogger::OutputAndRecordText(const char16_t* Text) {
  EFI_STATUS Status = WrappedConOut->OutputString(WrappedConOut, Text);
  if (!Failed(Status)) History.LogTextToHistory(Text);
  return Status;
}

// One row of the screen at a time.
Result<> ConsoleLogger::OutputInPages(StringView Text) {
  auto [Columns, Rows] = History.Size();
  while (!Text.empty()) {
    size_t Column = Mode->CursorColumn;
    size_t Length = 0;
    bool RowEnded = false;
    while (Length < Text.size() && !RowEnded) {
      char16_t Character = Text[Length++];
      Column = ColumnBehind(Character, Column);
      RowEnded = Character == CHAR_LINEFEED || Column >= Columns;
    }
    TRY(OutputAndRecordText(TRY(String::From(Text.substr(0, Length))).CStr()));
    Text.remove_prefix(Length);
    if (RowEnded && ++RowsSincePrompt >= Rows - 1) TRY(AskToContinue());
  }
  return {};
}

// The question is for the user, wherever the command's own streams lead.
Result<> ConsoleLogger::AskToContinue() {
  ConInReplacement Keys;
  Keys.Replace(ShellState.Keyboard, SystemTable->ConsoleInHandle);
  auto* CommandOutput = std::exchange(ShellState.OwnParameters.StdOut, StdOutConsoleFile);
  ShellState.PageBreakOn = false;
  auto Answer = PromptUserWithHiiString(PROMPT_KIND::QuitContinue, CoreText::PageBreak);
  ShellState.PageBreakOn = true;
  ShellState.OwnParameters.StdOut = CommandOutput;

  if (!Answer) return EFI_DEVICE_ERROR;
  RowsSincePrompt = 0;
  if (*Answer == PROMPT_ANSWER::Continue) return {};
  OutputEnabled = false;
  BootServices->SignalEvent(ShellProtocol->ExecutionBreak);
  return EFI_DEVICE_ERROR;
}
