// The pages of the boot maintenance manager that are built from its menus.
#pragma once

#include "frontpage/maintenance/settings.h"
#include "frontpage/string_pool.h"

class MaintenancePages {
 public:
  MaintenancePages(FormSet& Forms, const MaintenanceSettings& Settings) : Forms(Forms), Settings(Settings) {}

  // Finds the form sets of others that ask for a place on the main page. Only the first call looks.
  Result<> CollectGuestFormSets();
  Result<> BuildMainPage();

  // Builds the page that a reference with this question leads to. It does nothing for another question.
  Result<> BuildPageBehind(EFI_QUESTION_ID Question);

  // Heads a description page with the name of the file.
  Result<> BuildDescriptionPage(EFI_FORM_ID Form, StringView FileName);

  // The path of the handle that a question of the handle list stands for, or null.
  const DevicePath* FindHandlePath(EFI_QUESTION_ID Question) const;

 private:
  Result<> AppendBootNext(OPCODE_BUFFER& Page);

  Result<> BuildDeletePage(EFI_FORM_ID Form, OPTION_MENU_KIND Kind);
  Result<> BuildOrderPage(EFI_FORM_ID Form, OPTION_MENU_KIND Kind);
  Result<> BuildConsolePage(EFI_FORM_ID Form, CONSOLE_KIND Kind);
  Result<> BuildTextModePage();
  Result<> BuildTerminalList();
  Result<> BuildTerminalPage(size_t Terminal);
  Result<> BuildHandleList();
  Result<> BuildHandlePage(DevicePathView Path);
  Result<> FinishCommitPage(EFI_FORM_ID Form, OPCODE_BUFFER& Page);

  FormSet& Forms;
  const MaintenanceSettings& Settings;
  std::optional<OPCODE_BUFFER> GuestLinks;
  Vector<DevicePath> HandlePaths;

  // The user comes back to the main page and to a list, so the pages behind them must leave their strings alone.
  StringPool GuestStrings{Forms};
  StringPool MainStrings{Forms};
  StringPool ListStrings{Forms};
  StringPool PageStrings{Forms};
};
