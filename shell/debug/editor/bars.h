// The title bar on the screen's first row, the status bar on its last, and the input bar that borrows that row.
#pragma once

#include "platform/base/format.h"
#include "platform/base/message.h"
#include "shell/debug/editor/screen.h"

// Without a name, the title stands alone.
void DrawEditorTitleBar(EditorScreen& Screen, StringView Title, StringView Name, StringView Details, bool Modified);

// Holds its message in place, as it must be able to say that memory has run out.
class StatusBar {
 public:
  void SetStatusBarText(MESSAGE Message, const auto&... Values) { SetText(Message, PackArguments(Values...)); }

  // Sets the message, and gives the error that ends the command.
  [[nodiscard]] EFI_STATUS Fail(EFI_STATUS Status, MESSAGE Message, const auto&... Values) {
    SetStatusBarText(Message, Values...);
    return Status;
  }

  void NoteLackOfMemory();
  void Clear() { Buffer[0] = u'\0'; }
  StringView Message() const { return Buffer; }

  // Shows the position in the file, counted from 1, if there is one.
  void RedrawStatusBar(EditorScreen& Screen, std::optional<SCREEN_PLACE> Position, bool InsertMode) const;

 private:
  static constexpr size_t Capacity = 400;

  void SetText(MESSAGE Message, FormatArguments Arguments);

  char16_t Buffer[Capacity] = {};
};

inline constexpr size_t LongestAnswer = 100;

// Escape is Cancelled.
Result<String> ReadInputBarAnswer(EditorScreen& Screen, StringView Prompt, size_t MaxLength);

// Waits for one of some upper-case letters, typed in either case, while the cursor stays in the text.
Result<char16_t> ReadInputBarChoice(EditorScreen& Screen, StringView Prompt, StringView Letters, SCREEN_PLACE Cursor);
