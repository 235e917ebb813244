// The key notifications, and the pause that Ctrl-S starts.
#include "shell/console/break_keys.h"

#include "platform/base/event.h"
#include "platform/base/protocol.h"
#include "shell/core_messages.h"
#include "shell/lib/control_keys.h"
#include "shell/lib/text/print.h"
#include "shell/protocol/shell_protocol.h"
#include "shell/state.h"

namespace {

constexpr uint32_t LeftControl = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED;
constexpr uint32_t RightControl = EFI_SHIFT_STATE_VALID | EFI_RIGHT_CONTROL_PRESSED;

constexpr char16_t ControlCharacterOf(char16_t Letter) { return Letter - u'a' + 1; }

bool IsControlKey(const EFI_KEY_DATA& Data, char16_t Letter) {
  uint32_t Shift = Data.KeyState.KeyShiftState;
  return Data.Key.UnicodeChar == ControlCharacterOf(Letter) ||
         (Data.Key.UnicodeChar == Letter && (Shift == LeftControl || Shift == RightControl));
}

// Runs at the console driver's task priority, in the middle of whatever the Shell is doing.
EFI_STATUS HandleBreakKey(EFI_KEY_DATA* Data) {
  if (ControlKeyClaim::IsHeld()) return EFI_SUCCESS;
  if (IsControlKey(*Data, HaltLetter)) ShellState.OutputHalted = true;
  if (!IsControlKey(*Data, BreakLetter)) return EFI_SUCCESS;
  EFI_EVENT Break = ShellProtocolInstance.ExecutionBreak;
  return Break ? BootServices->SignalEvent(Break) : EFI_UNSUPPORTED;
}

EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* FindKeyboard() {
  return OrEmpty(HandleProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(SystemTable->ConsoleInHandle));
}

}  // namespace

ControlKeyWatch::~ControlKeyWatch() {
  // The console may have been reconnected since, and its notifications gone with it.
  if (!Keyboard || Keyboard != FindKeyboard()) return;
  for (void* Notification : Notifications)
    if (Notification) Keyboard->UnregisterKeyNotify(Keyboard, Notification);
}

Result<> ControlKeyWatch::Start(char16_t Letter) {
  Keyboard = FindKeyboard();
  if (!Keyboard) {
    PrintHiiMessage(CoreText::NoInputEx);
    return {};
  }
  void** Notification = Notifications.data();
  for (char16_t Character : {Letter, ControlCharacterOf(Letter)}) {
    for (uint32_t Shift : {LeftControl, RightControl}) {
      EFI_KEY_DATA Data{.Key = {SCAN_NULL, Character}, .KeyState = {Shift, 0}};
      TRY(Keyboard->RegisterKeyNotify(Keyboard, &Data, HandleBreakKey, Notification++));
    }
  }
  return {};
}

void WaitWhileOutputHalted() {
  if (!ShellState.OutputHalted) return;
  auto* Keyboard = FindKeyboard();
  if (!Keyboard) return;
  // A nested Shell was told of the key too, and has made the pause before its text comes here.
  bool Halted = OrEmpty(LocateProtocol<EFI_SHELL_PROTOCOL>()) == &ShellProtocolInstance;
  for (EFI_KEY_DATA Data{}; Halted; Halted = IsControlKey(Data, HaltLetter))
    if (!WaitFor(Keyboard->WaitForKeyEx) || Failed(Keyboard->ReadKeyStrokeEx(Keyboard, &Data))) break;
  ShellState.OutputHalted = false;
}
