// From changed page data to the variables.
#include "frontpage/maintenance/settings.h"
#include "platform/uefi/console.h"

using enum OPTION_DRAFT::SOURCE;

Result<> MaintenanceSettings::Commit(const BMM_DATA& Data, size_t& FailedOffset) {
  Finally Tell{[&] { FailedOffset = StepOffset; }};
  TRY(CommitBootNext(Data));
  TRY(CommitOptions(BootMenu, Data));
  TRY(CommitTimeout(Data));
  TRY(CommitOptions(DriverMenu, Data));
  TRY(CommitTextMode(Data));
  TRY(CommitTerminals(Data));
  for (CONSOLE_KIND Kind : {ConsoleInput, ConsoleOutput, ConsoleError}) TRY(CommitConsole(Kind, Data));
  for (OPTION_MENU_KIND Kind : {BootMenu, DriverMenu}) TRY(CommitNewOption(Kind, Data));
  return CommitHandleOption(Data);
}

Result<> MaintenanceSettings::CommitBootNext(const BMM_DATA& Data) {
  if (Data.BootNext == Saved.BootNext) return {};
  StepOffset = offsetof(BMM_DATA, BootNext);
  TRY(WriteBootNext(Options[BootMenu], Data.BootNext));
  Saved.BootNext = Data.BootNext;
  return {};
}

Result<> MaintenanceSettings::CommitOptions(OPTION_MENU_KIND Kind, const BMM_DATA& Data) {
  StepOffset = DeleteChecksOffset(Kind);
  TRY(DeleteCheckedOptions(Options[Kind], Data.DeleteChecks[Kind]));

  if (Data.Order[Kind] == Saved.Order[Kind]) return {};
  StepOffset = OrderOffset(Kind);
  TRY(ReorderOptions(OptionKindOf(Kind), Data.Order[Kind]));
  Saved.Order[Kind] = Data.Order[Kind];
  return {};
}

Result<> MaintenanceSettings::CommitTimeout(const BMM_DATA& Data) {
  if (Data.Timeout == Saved.Timeout) return {};
  StepOffset = offsetof(BMM_DATA, Timeout);
  TRY(WriteVariable(u"Timeout", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Data.Timeout)));
  Saved.Timeout = Data.Timeout;
  return {};
}

Result<> MaintenanceSettings::CommitTextMode(const BMM_DATA& Data) {
  if (Data.TextMode == Saved.TextMode && !IsTextModeConfirmed) return {};
  StepOffset = offsetof(BMM_DATA, TextMode);
  size_t Columns = 0, Rows = 0;
  TRY(SystemTable->ConOut->QueryMode(SystemTable->ConOut, Data.TextMode, &Columns, &Rows));
  if (SCREEN_GEOMETRY Stored = ReadSetupGeometry(); Columns != Stored.Columns || Rows != Stored.Rows)
    TRY(WriteSetupTextSize(Columns, Rows));
  Saved.TextMode = Data.TextMode;
  return {};
}

Result<> MaintenanceSettings::CommitTerminals(const BMM_DATA& Data) {
  Vector<TERMINAL_ENTRY> Wanted;
  bool IsChanged = false;
  for (size_t Index = 0; Index < Terminals.size(); ++Index) {
    const TERMINAL_ENTRY& Old = Terminals[Index];
    TRY(Wanted.Append(
        {Old.Uid, TRY(DevicePath::From(Old.PortPath)), Old.Line, Old.Type, Old.FlowControl, Old.IsEdited}));
    for (size_t Setting = 0; Setting < TerminalSettingCount && Index < MaxPageEntries; ++Setting) {
      uint8_t Choice = Data.TerminalSettings[Setting][Index];
      if (Choice == Saved.TerminalSettings[Setting][Index]) continue;
      if (!std::exchange(IsChanged, true)) StepOffset = TerminalSettingOffset(TERMINAL_SETTING(Setting)) + Index;
      TRY(Wanted.back().Choose(TERMINAL_SETTING(Setting), Choice));
      Wanted.back().IsEdited = true;
    }
  }
  if (!IsChanged) return {};

  for (CONSOLE_KIND Kind : {ConsoleInput, ConsoleOutput, ConsoleError})
    TRY(WriteConsoleVariable(Kind, Consoles[Kind], Saved.ConsoleChecks[Kind], Wanted));
  Terminals = std::move(Wanted);
  CopyBytes(WritableBytesOf(Saved.TerminalSettings), BytesOf(Data.TerminalSettings));
  return {};
}

Result<> MaintenanceSettings::CommitConsole(CONSOLE_KIND Kind, const BMM_DATA& Data) {
  if (Data.ConsoleChecks[Kind] == Saved.ConsoleChecks[Kind]) return {};
  StepOffset = ConsoleChecksOffset(Kind);
  TRY(WriteConsoleVariable(Kind, Consoles[Kind], Data.ConsoleChecks[Kind], Terminals));
  Saved.ConsoleChecks[Kind] = Data.ConsoleChecks[Kind];
  return {};
}

Result<> MaintenanceSettings::CommitNewOption(OPTION_MENU_KIND Kind, const BMM_DATA& Data) {
  StringView Description = TextInField(Data.NewOption[Kind].Description);
  StringView OptionalData = TextInField(Data.NewOption[Kind].OptionalData);
  bool IsDrafted = Draft.Source == (Kind == BootMenu ? BootFile : DriverFile);
  bool IsDriver = Kind == DriverMenu;
  bool IsAsked = Draft.IsConfirmed || (IsDriver && Data.ForceReconnect != Saved.ForceReconnect);
  if (Data.NewOption[Kind] == Saved.NewOption[Kind] && !(IsDrafted && IsAsked && !Draft.IsAdded)) return {};

  StepOffset = Description.empty() ? OptionalDataOffset(Kind) : DescriptionOffset(Kind);
  if (!IsDrafted) return EFI_NOT_FOUND;
  TRY(AddNewOption(OptionKindOf(Kind), Draft.Path, Description, OptionalData, IsDriver && Data.ForceReconnect));
  Draft.IsAdded = true;
  Saved.NewOption[Kind] = Data.NewOption[Kind];
  if (IsDriver) Saved.ForceReconnect = true;
  return {};
}

Result<> MaintenanceSettings::CommitHandleOption(const BMM_DATA& Data) {
  if (Draft.Source != DriverHandle || Draft.IsAdded) return {};
  const HANDLE_PAGE_DATA& Page = Data.HandlePage;
  StepOffset = offsetof(BMM_DATA, HandlePage);
  TRY(AddNewOption(LOAD_OPTION_KIND::Driver, Draft.Path, TextInField(Page.Description), TextInField(Page.OptionalData),
                   Page.ForceReconnect));
  Draft.IsAdded = true;
  return {};
}
