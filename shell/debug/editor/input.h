// The editors' keyboard and mouse. Both are waited for, never polled.
#pragma once

#include "platform/uefi/console.h"
#include "shell/debug/editor/screen.h"

// What the user's Escape makes of a question, and of the command that asked it.
inline constexpr EFI_STATUS Cancelled = EFI_NOT_READY;

// No key will ever come, as from a file that has ended.
inline constexpr EFI_STATUS InputEnded = EFI_ABORTED;

constexpr char16_t ControlCharacter(char16_t Letter) { return Letter - u'A' + 1; }
constexpr bool IsTypable(char16_t Character) { return Character >= 32 && Character <= 127; }

// None when the other event came first.
Result<std::optional<EFI_INPUT_KEY>> WaitForKeyOr(EFI_EVENT Other);
inline Result<EFI_INPUT_KEY> WaitForEditorKey() { return *TRY(WaitForKeyOr(nullptr)); }

struct MOUSE_REPORT {
  bool Moved;
  bool ButtonDown;
};

// The console's pointer, or else any; or one that is not there and reports nothing.
class Mouse {
 public:
  Mouse();

  bool IsPresent() const { return Device != nullptr; }
  EFI_EVENT InputEvent() const { return Device ? Device->WaitForInput : nullptr; }

  // Moves the pointer as the device was moved, over the text rows and between two columns.
  std::optional<MOUSE_REPORT> Read(const EditorScreen& Screen, size_t FirstColumn, size_t LastColumn);

  SCREEN_PLACE Place;

 private:
  EFI_SIMPLE_POINTER_PROTOCOL* Device;
  int64_t SpareMotionX = 0;
  int64_t SpareMotionY = 0;
};
