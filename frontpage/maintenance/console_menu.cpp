// Between the console variables and the console menus.
#include "frontpage/maintenance/console_menu.h"

#include "frontpage/bootoption/consoles.h"
#include "platform/base/variable.h"

namespace {

constexpr StringView ChosenVariables[ConsoleKindCount] = {ConInVariable, ConOutVariable, ErrOutVariable};
constexpr StringView PresentVariables[ConsoleKindCount] = {u"ConInDev", u"ConOutDev", u"ErrOutDev"};

Result<Vector<DevicePath>> ReadInstances(StringView Variable) {
  auto Stored = ReadVariable(Variable);
  auto Data = Stored.Status() == EFI_NOT_FOUND ? Bytes{} : TRY(Stored);
  return SplitInstances(OrEmpty(DevicePathView::Parse(Data)));
}

}  // namespace

Result<CONSOLE_MENU> BuildConsoleMenu(CONSOLE_KIND Kind, std::span<TERMINAL_ENTRY> Terminals) {
  CONSOLE_MENU Menu{.Unlisted = TRY(ReadInstances(ChosenVariables[Kind]))};
  for (DevicePath& Device : TRY(ReadInstances(PresentVariables[Kind]))) {
    if (Device.empty() || IsSerialTerminal(Device)) continue;
    bool IsActive = Menu.Unlisted.EraseIf([&](DevicePathView Chosen) { return Chosen == Device.View(); });
    TRY(Menu.Entries.Append({std::move(Device), IsActive}));
  }
  for (size_t Index = 0; TERMINAL_ENTRY & Terminal : Terminals) {
    bool IsActive = Menu.Unlisted.EraseIf([&](DevicePathView Chosen) {
      if (!Terminal.Matches(Chosen)) return false;
      Terminal.TakeSettingsFrom(Chosen);
      return true;
    });
    TRY(Menu.Entries.Append({TRY(DevicePath::From(Terminal.PortPath)), IsActive, Index++}));
  }
  return Menu;
}

Result<> WriteConsoleVariable(CONSOLE_KIND Kind, const CONSOLE_MENU& Menu, const ENTRY_BYTES& Checks,
                              std::span<const TERMINAL_ENTRY> Terminals) {
  DevicePath Chosen;
  for (size_t Index = 0; Index < Menu.Entries.size(); ++Index) {
    const CONSOLE_ENTRY& Entry = Menu.Entries[Index];
    if (Index < Checks.size() ? !Checks[Index] : !Entry.IsActive) continue;
    TRY(Entry.Terminal ? Chosen.AppendInstance(TRY(Terminals[*Entry.Terminal].ConsolePath()))
                       : Chosen.AppendInstance(Entry.Path));
  }
  for (const DevicePath& Instance : Menu.Unlisted) TRY(Chosen.AppendInstance(Instance));

  if (!Chosen.empty())
    return WriteVariable(ChosenVariables[Kind], EFI_GLOBAL_VARIABLE, LastingVariable, Chosen.Whole());
  auto Deleted = DeleteVariable(ChosenVariables[Kind], EFI_GLOBAL_VARIABLE);
  return Deleted.Status() == EFI_NOT_FOUND ? Result<>{} : Deleted;
}
