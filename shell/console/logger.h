// The text output that the Shell puts in front of the firmware's console. It forwards every call, keeps a history
// to scroll back through, and makes output wait at a page break or after Ctrl-S.
#pragma once

#include "platform/base/protocol.h"
#include "shell/console/screen_history.h"

class ConsoleLogger : public EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
 public:
  ConsoleLogger();
  ~ConsoleLogger();

  // Becomes the system table's ConOut, and the logger of ShellState, until it is destroyed.
  Result<> Install();

  // Accepts output again after a quit, and starts a new page.
  void NotePrompt();

  void PageUp() { RedrawIf(History.ViewEarlier()); }
  void PageDown() { RedrawIf(History.ViewLater()); }
  void ShowLiveScreen() { RedrawIf(History.ViewLive()); }

 private:
  Result<> OnReset(bool Extended);
  EFI_STATUS OnOutputString(const char16_t* Text);
  EFI_STATUS OnTestString(const char16_t* Text) { return WrappedConOut->TestString(WrappedConOut, Text); }
  EFI_STATUS OnQueryMode(size_t Number, size_t* Columns, size_t* Rows);
  Result<> OnSetMode(size_t Number);
  Result<> OnSetAttribute(size_t Attribute);
  Result<> OnClearScreen();
  Result<> OnSetCursorPosition(size_t Column, size_t Row);
  Result<> OnEnableCursor(bool Visible);

  Result<> AllocateConsoleHistory();
  void RedrawIf(bool ViewMoved);
  EFI_STATUS OutputAndRecordText(const char16_t* Text);
  Result<> OutputInPages(StringView Text);
  Result<> AskToContinue();

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* WrappedConOut;
  ScreenHistory History;
  bool OutputEnabled = true;
  size_t RowsSincePrompt = 0;
  InstalledProtocol Installed;
  ConOutReplacement Replacement;
};
