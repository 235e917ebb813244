// Keys, and how they are read from the UTF-8 and escape sequences that a terminal sends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/uefi/console.h"

constexpr EFI_KEY_DATA CharacterKey(char16_t Character) { return {{SCAN_NULL, Character}, {EFI_SHIFT_STATE_VALID, 0}}; }
constexpr EFI_KEY_DATA ScanKey(uint16_t ScanCode) { return {{ScanCode, CHAR_NULL}, {EFI_SHIFT_STATE_VALID, 0}}; }

// A lower-case letter with the left control key held.
constexpr EFI_KEY_DATA ControlKey(char16_t Letter) {
  return {{SCAN_NULL, Letter}, {EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0}};
}

class KeyDecoder {
 public:
  // The keys that these bytes complete. LF, CR and CR LF are each one Enter.
  std::vector<EFI_KEY_DATA> Feed(std::string_view Input);

  // Whether the bytes so far end inside a key, as they do after a press of Escape.
  bool HoldsBytes() const { return !Held.empty(); }

  // The keys of the held bytes, when no more have followed.
  std::vector<EFI_KEY_DATA> Finish();

 private:
  std::vector<EFI_KEY_DATA> Decode(bool Final);

  std::string Held;
  bool AfterReturn = false;
};
