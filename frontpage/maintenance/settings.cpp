// From the variables to the menus and the page data.
#include "frontpage/maintenance/settings.h"

#include "platform/uefi/console.h"

namespace {

constexpr uint16_t DefaultTimeout = 10;

Result<uint16_t> ReadTimeout() {
  auto Stored = ReadVariableAs<uint16_t>(u"Timeout");
  if (Stored.Status() == EFI_NOT_FOUND || Stored.Status() == EFI_BAD_BUFFER_SIZE) return DefaultTimeout;
  return Stored;
}

}  // namespace

Result<Vector<TEXT_MODE>> ListTextModes() {
  Vector<TEXT_MODE> Modes;
  auto* Output = SystemTable->ConOut;
  for (int32_t Number = 0; Number < Output->Mode->MaxMode; ++Number) {
    TEXT_MODE Mode{.Number = static_cast<size_t>(Number)};
    if (!Failed(Output->QueryMode(Output, Mode.Number, &Mode.Columns, &Mode.Rows))) TRY(Modes.Append(Mode));
  }
  return Modes;
}

Result<> MaintenanceSettings::Reload() {
  auto BootOptions = TRY(BuildBootOptionMenu());
  auto DriverOptions = TRY(BuildDriverOptionMenu());
  auto NewTerminals = TRY(ReadTerminals());
  auto Output = TRY(BuildConsoleMenu(ConsoleOutput, NewTerminals));
  auto Input = TRY(BuildConsoleMenu(ConsoleInput, NewTerminals));
  auto Error = TRY(BuildConsoleMenu(ConsoleError, NewTerminals));
  uint16_t Timeout = TRY(ReadTimeout());
  auto Modes = TRY(ListTextModes());
  SCREEN_GEOMETRY Setup = ReadSetupGeometry();
  const TEXT_MODE* SetupMode =
      Modes.FindIf([&](const TEXT_MODE& Mode) { return Mode.Columns == Setup.Columns && Mode.Rows == Setup.Rows; });

  Options[BootMenu] = std::move(BootOptions);
  Options[DriverMenu] = std::move(DriverOptions);
  Terminals = std::move(NewTerminals);
  Consoles[ConsoleInput] = std::move(Input);
  Consoles[ConsoleOutput] = std::move(Output);
  Consoles[ConsoleError] = std::move(Error);

  // The texts of an option that was just added stay for as long as its page does.
  Wipe(WritableBytesOf(Saved).first(offsetof(BMM_DATA, NewOption)));
  if (!Draft.IsAdded) Wipe(WritableBytesOf(Saved.NewOption));
  Saved.Timeout = Timeout;
  Saved.TextMode = SetupMode ? SetupMode->Number : 0;
  DescribeMenus();
  return {};
}

// No variable holds the settings of a terminal that is no console yet, nor anyone's flow control: they last the run.
Result<Vector<TERMINAL_ENTRY>> MaintenanceSettings::ReadTerminals() const {
  auto Found = TRY(BuildTerminalMenu());
  for (const TERMINAL_ENTRY& Old : Terminals) {
    if (!Old.IsEdited) continue;
    auto Instance = TRY(Old.ConsolePath());
    if (auto* Same = Found.FindIf([&](const TERMINAL_ENTRY& Terminal) { return Terminal.Matches(Instance); })) {
      Same->TakeSettingsFrom(Instance);
      Same->FlowControl = Old.FlowControl;
      Same->IsEdited = true;
    }
  }
  return Found;
}

void MaintenanceSettings::DescribeMenus() {
  const auto* Next = Options[BootMenu].FindIf([](const OPTION_MENU_ENTRY& Entry) { return Entry.IsBootNext; });
  Saved.BootNext = Next ? Next - Options[BootMenu].data() : NoBootNextChoice;
  for (OPTION_MENU_KIND Kind : {BootMenu, DriverMenu}) FillOrderList(Options[Kind], Saved.Order[Kind]);

  for (CONSOLE_KIND Kind : {ConsoleInput, ConsoleOutput, ConsoleError})
    for (size_t Index = 0; const CONSOLE_ENTRY& Entry : ShownOf(Consoles[Kind].Entries))
      Saved.ConsoleChecks[Kind][Index++] = Entry.IsActive;

  for (size_t Setting = 0; Setting < TerminalSettingCount; ++Setting)
    for (size_t Index = 0; const TERMINAL_ENTRY& Terminal : ShownOf(Terminals))
      Saved.TerminalSettings[Setting][Index++] = Terminal.Choice(TERMINAL_SETTING(Setting));
}
