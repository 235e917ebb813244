// How a machine ends a run whose input has ended while the firmware waits for a key. At the Shell's prompt that is the
// end of the session, and the machine powers off; a line typed there without its Enter first gets it, as a shell would
// run it. Any other wait, a pause, a page break or a question, is for a key that will never come: the run then ends
// with a status of its own, so that a script that stopped halfway is not taken for one that ran to its end. Both
// machines tell these apart in the same way; the images know nothing of it.
#pragma once

#include <algorithm>

#include "platform/base/firmware.h"
#include "platform/base/string.h"
#include "platform/uefi/console.h"

// Beside 0, 2 for a bad option or file, and 70 for a machine that halted.
inline constexpr uint8_t InputEndedExitStatus = 66;

// The reset that ends such a run: its low byte is the exit status, and its text goes to standard error.
inline constexpr EFI_STATUS InputEndedStatus = EFI_STATUS{EFI_ERROR_BIT | InputEndedExitStatus};
inline constexpr char16_t InputEndedText[] = u"input ended while a key was awaited";

// Follows what the console is asked to do and what is read from it. The Shell shows its prompt in yellow, ending in
// "Shell> " or, with a current directory, in "\> "; under "-noconsoleout" the text is refused before it reaches the
// console, and only the change of colour comes, a stretch of yellow with no text. Then the line editor asks for the
// size of the screen, and waits for the keys of a line, until Enter. A script's line is shown behind the prompt as
// well, but no question follows it; and once text is shown or a colour set after the question, the wait is elsewhere.
class PromptWatch {
 public:
  void Shown(StringView Text, size_t Attribute) {
    if (Text.empty()) return;
    if (IsYellow(Attribute)) {
      for (char16_t Character : Text) {
        if (TailLength < std::size(Tail)) {
          ++TailLength;
        } else {
          std::copy(std::begin(Tail) + 1, std::end(Tail), std::begin(Tail));
        }
        Tail[TailLength - 1] = Character;
      }
      StringView Shown{Tail, TailLength};
      ShowsPrompt = Shown.ends_with(u"Shell> ") || Shown.ends_with(u"\\> ");
    } else {
      TailLength = 0;
      ShowsPrompt = false;
    }
    LeavePrompt();
  }

  void ColorSet(size_t Attribute) {
    if (IsYellow(Attribute)) {
      TailLength = 0;
      ShowsPrompt = true;
    }
    LeavePrompt();
  }

  void SizeAsked() {
    if (ShowsPrompt) Stage = PromptShown;
  }

  void Read(char16_t Character) {
    ShowsPrompt = false;
    if (Character == CHAR_CARRIAGE_RETURN) {
      Stage = Elsewhere;
    } else if (Stage == PromptShown) {
      Stage = LineBegun;
    }
  }

  // The keys of a line have been read at the prompt, but not its Enter, which the machine then gives.
  bool LineUnfinished() const { return Stage == LineBegun; }

  // Where no line is unfinished. Does not return.
  void EndRun() const {
    if (Stage != Elsewhere) RuntimeServices->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
    RuntimeServices->ResetSystem(EfiResetShutdown, InputEndedStatus, sizeof InputEndedText, InputEndedText);
  }

 private:
  enum STAGE : uint8_t { Elsewhere, PromptShown, LineBegun };

  static bool IsYellow(size_t Attribute) {
    constexpr size_t ForegroundBits = 0x0F;
    return (Attribute & ForegroundBits) == EFI_YELLOW;
  }

  void LeavePrompt() {
    if (Stage == PromptShown) Stage = Elsewhere;
  }

  char16_t Tail[sizeof "Shell> " - 1]{};  // of the stretch of yellow last shown
  size_t TailLength = 0;
  bool ShowsPrompt = false;  // that stretch, with nothing shown or read since
  STAGE Stage = Elsewhere;
};
