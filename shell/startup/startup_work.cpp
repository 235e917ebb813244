// The launch line, and the countdown and search for "startup.nsh".
#include "shell/startup/startup_work.h"

#include "platform/base/firmware.h"
#include "shell/core_messages.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/files/path.h"
#include "shell/lib/script.h"
#include "shell/lib/text/print.h"
#include "shell/line/runner.h"
#include "shell/line/script_runner.h"
#include "shell/state.h"

namespace {

constexpr StringView StartupScript = u"startup.nsh";
constexpr size_t MicrosecondsPerSecond = 1'000'000;

Result<> RunLaunchLine(const START_OPTIONS& Options) {
  EFI_STATUS ExitCode = EFI_SUCCESS;
  EFI_STATUS Status = ExecuteOneCommandLine(Options.LaunchLine, &ExitCode);
  // An exit that the line itself requested keeps its code.
  if (Options.OptExit && !GetExitLatch().ExitRequested)
    ToggleExitRequest(/*ScriptOnly=*/false, std::to_underlying(ExitCode == EFI_SUCCESS ? Status : ExitCode));
  return Status;
}

// Says whether the user wants the script skipped.
bool CountDown(const START_OPTIONS& Options) {
  auto* Screen = SystemTable->ConOut;
  auto* Keyboard = SystemTable->ConIn;
  Screen->EnableCursor(Screen, false);
  EFI_INPUT_KEY Key{};
  bool Pressed = false;
  for (uint64_t Left = Options.StartDelay; Left > 0 && !Pressed; --Left) {
    MoveCursorToLineStart();
    PrintHiiMessage(CoreText::Countdown, Left);
    BootServices->Stall(MicrosecondsPerSecond);
    Pressed = !Options.OptNoConsoleIn && !Failed(Keyboard->ReadKeyStroke(Keyboard, &Key));
  }
  PrintFormatted("\r\n");
  Screen->EnableCursor(Screen, true);
  return Pressed && Key == EFI_INPUT_KEY{SCAN_ESC, CHAR_NULL};
}

Result<String> FindScriptBesideImage() {
  auto Path = TRY(ToShellPath(TRY(DevicePath::Join(ShellState.ImageDevicePath, ShellState.ImageFilePath))));
  StripLastPathItem(Path);
  TRY(Path.Append(StartupScript));
  TRY(CheckPathIsFile(Path));
  return Path;
}

Result<> RunStartupScript() {
  auto Path = FindScriptBesideImage();
  if (!Path && Path.Status() != EFI_OUT_OF_RESOURCES) Path = FindFileInSearchPath(StartupScript);
  if (!Path) return Path.Status() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  return RunScriptByName(*Path, {});
}

}  // namespace

Result<> RunStartupWork() {
  const START_OPTIONS& Options = ShellState.StartOptions;
  if (!Options.OptStartup && !Options.LaunchLine.empty()) return RunLaunchLine(Options);
  if ((Options.OptNoStartup && !Options.OptStartup) || CountDown(Options)) return {};
  return RunStartupScript();
}
