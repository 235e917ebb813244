// The fixture of both editors' tests: keys by name, the bars as text, and a mouse.
#pragma once

#include <filesystem>

#include "firmware/host/console/console.h"
#include "firmware/host/device_handle.h"
#include "tests/fixture/shell_test.h"

// On a screen of 80 by 25, 10 counts across are a column and 32 counts down are a row.
class FakeMouse : public Host::Device, public EFI_SIMPLE_POINTER_PROTOCOL {
 public:
  static constexpr int CountsPerColumn = 10, CountsPerRow = 32;

  FakeMouse() : EFI_SIMPLE_POINTER_PROTOCOL{Always<EFI_SUCCESS>, Thunk<&FakeMouse::TakeState>, nullptr, &Resolution} {
    Input = OrEmpty(Event::Create<&FakeMouse::SignalIfPending>(EVT_NOTIFY_WAIT, TPL_NOTIFY, this));
    WaitForInput = Input.Get();
    Published.Publish<EFI_SIMPLE_POINTER_PROTOCOL>(this);
  }

  std::optional<EFI_SIMPLE_POINTER_STATE> Pending;

 private:
  EFI_STATUS TakeState(EFI_SIMPLE_POINTER_STATE* State) {
    if (!Pending) return EFI_NOT_READY;
    *State = *std::exchange(Pending, std::nullopt);
    return EFI_SUCCESS;
  }

  void SignalIfPending() {
    if (Pending) Input.Signal();
  }

  EFI_SIMPLE_POINTER_MODE Resolution{.ResolutionX = 16, .ResolutionY = 16};
  Event Input;
  DeviceHandle Published;
};

class EditorTest : public ShellTest {
 protected:
  using PLACE = std::pair<int, int>;  // column and row, from 0
  static constexpr uint8_t Normal = EFI_LIGHTGRAY, Inverse = EFI_BACKGROUND_LIGHTGRAY;

  // "^s" is Ctrl-S, and a name in braces is that key: "{Down}", "{F2}".
  void Keys(std::string_view Script) {
    constexpr std::string_view Names[] = {"",    "Up",   "Down", "Right", "Left", "Home", "End", "Ins",
                                          "Del", "PgUp", "PgDn", "F1",    "F2",   "F3",   "F4",  "F5",
                                          "F6",  "F7",   "F8",   "F9",    "F10",  "F11",  "F12", "Esc"};
    while (!Script.empty()) {
      char First = Script.front();
      Script.remove_prefix(1);
      if (First == '{') {
        Console().Keys.Type(ScanKey(std::ranges::find(Names, TakeField(Script, '}')) - Names));
      } else if (First == '^') {
        Console().Keys.Type(ControlKey(Script.front()));
        Script.remove_prefix(1);
      } else {
        Console().Keys.Type(CharacterKey(First == '\n' ? CHAR_CARRIAGE_RETURN : First));
      }
    }
    Type("");
  }

  void Restart(const std::string& Line) {
    if (IsEditing()) Keys("^q");
    if (IsEditing()) Keys("n");
    Run(Line);
  }

  bool IsEditing() { return IsWaiting() && ScreenRow(0).starts_with("UEFI "); }
  bool IsModified() { return ScreenRow(0).ends_with("Modified"); }
  PLACE Cursor() { return {Console().Output.Mode().CursorColumn, Console().Output.Mode().CursorRow}; }

  // The last row up to the hint at the help, with single blanks.
  std::string Bar() { return Words(ScreenRow(24).substr(0, ScreenRow(24).find('|'))); }

  void Protect(const std::string& Name) {
    std::filesystem::permissions(HostPath(Name), std::filesystem::perms::owner_read);
  }

  size_t CountFiles() { return std::distance(std::filesystem::directory_iterator{HostPath("")}, {}); }

  void AddMouse() { Mouse = &Machine().Add<FakeMouse>(); }
  void MoveMouse(double Columns, int Rows, bool ButtonDown) {
    Mouse->Pending = {int(Columns * FakeMouse::CountsPerColumn), Rows * FakeMouse::CountsPerRow, 0, ButtonDown};
    AdvanceTime(10ms);
  }

 private:
  FakeMouse* Mouse = nullptr;
};
