// The boot maintenance manager: the form set in which the user keeps the boot and driver options, "BootNext", the
// time-out and the consoles, and boots a file.
//
// The browser holds what the user has edited, and nothing reaches a variable but through RouteConfig. The variables are
// read anew for each page, as a booted image may have changed them, and a page always stands for the menus last read.
#pragma once

#include "frontpage/file_explorer/file_explorer.h"
#include "frontpage/maintenance/pages.h"

class MaintenanceManager : public FormSet, private FileChooser {
 public:
  explicit MaintenanceManager(FileExplorer& Explorer);

  // Publishes the form set, refreshes the automatic boot options and reads the variables.
  Result<> Start();

 private:
  // The main page has no commit action, so its edits are still unsaved while the user is on other pages.
  struct MAIN_PAGE_EDITS {
    std::optional<uint16_t> Timeout;
    std::optional<size_t> BootNextNumber;  // UnassignedOptionNumber for none
  };

  EFI_STATUS ExtractConfig(const char16_t* Request, const char16_t*& Progress, char16_t*& Results) override;
  EFI_STATUS RouteConfig(const char16_t* Configuration, const char16_t*& Progress) override;
  EFI_STATUS Callback(EFI_BROWSER_ACTION Action, EFI_QUESTION_ID Question, EFI_IFR_TYPE_VALUE* Value,
                      EFI_BROWSER_ACTION_REQUEST* ActionRequest) override;
  Result<bool> OnFileChosen(DevicePathView Path) override;

  Result<> OpenPage(EFI_QUESTION_ID Question);
  Result<> OnChanged(EFI_QUESTION_ID Question, EFI_BROWSER_ACTION_REQUEST& Request);
  Result<> NoteEdit(EFI_QUESTION_ID Question);

  Result<> Reload();
  Result<MAIN_PAGE_EDITS> ReadMainPageEdits() const;
  Result<> ShowSavedValues(const MAIN_PAGE_EDITS& Edits) const;

  Result<> ShowOptionDescriptionPage(DevicePathView Path, EFI_FORM_ID Form);
  Result<> BootFromFile(DevicePathView Path);

  FileExplorer& Explorer;
  SCREEN_GEOMETRY BootGeometry{};
  MaintenanceSettings Settings;
  MaintenancePages Pages{*this, Settings};
  EFI_QUESTION_ID LastReference = 0;  // the one that led to the current page, or into the explorer
  bool PagesMatchMenus = false;
};
