// Ctrl-C, which asks the running command to stop, and Ctrl-S, which halts output until another key is pressed.
#pragma once

#include <array>

#include "platform/base/result.h"
#include "platform/uefi/console.h"

inline constexpr char16_t BreakLetter = u'c';
inline constexpr char16_t HaltLetter = u's';

// Keeps the notifications for one of the two registered: as a letter and as a control character, each with the left
// and with the right control key.
class ControlKeyWatch {
 public:
  ControlKeyWatch() = default;
  ControlKeyWatch(const ControlKeyWatch&) = delete;
  ~ControlKeyWatch();

  // On a console without key notifications it says so, and succeeds.
  Result<> Start(char16_t Letter);

 private:
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* Keyboard = nullptr;
  std::array<void*, 4> Notifications{};
};

// After Ctrl-S, waits for a key other than Ctrl-S, and consumes it.
void WaitWhileOutputHalted();
