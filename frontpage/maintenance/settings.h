// All that the boot maintenance manager maintains: the menus as they were read from the variables, the page data that
// describes them, and the commit of changed page data.
#pragma once

#include "frontpage/console_geometry.h"
#include "frontpage/maintenance/console_menu.h"
#include "frontpage/maintenance/option_menu.h"

// The option that a description page is about to add.
struct OPTION_DRAFT {
  enum class SOURCE { None, BootFile, DriverFile, DriverHandle };

  SOURCE Source = SOURCE::None;
  DevicePath Path;
  bool IsConfirmed = false;  // by the page's commit action, which adds the option even if nothing was entered
  bool IsAdded = false;
};

struct TEXT_MODE {
  size_t Number;
  size_t Columns;
  size_t Rows;
};

// Those that the console output accepts.
Result<Vector<TEXT_MODE>> ListTextModes();

class MaintenanceSettings {
 public:
  // Reads the variables anew. A failure leaves the menus and Saved as they were.
  Result<> Reload();

  // Writes, step by step, what differs from Saved. Saved follows each step that succeeds, and the menus keep their
  // indexes, so a commit that failed can be repeated. FailedOffset is then that of the field whose step it was.
  Result<> Commit(const BMM_DATA& Data, size_t& FailedOffset);

  OPTION_MENU Options[OptionMenuCount];
  CONSOLE_MENU Consoles[ConsoleKindCount];
  Vector<TERMINAL_ENTRY> Terminals;
  OPTION_DRAFT Draft;
  // Set by the text-mode page's commit action, for that commit only. Where the console has no mode of the stored size,
  // the page shows its first mode, and its commit stores the size shown although the choice was left as it was.
  bool IsTextModeConfirmed = false;
  BMM_DATA Saved{};

 private:
  Result<Vector<TERMINAL_ENTRY>> ReadTerminals() const;
  void DescribeMenus();

  Result<> CommitBootNext(const BMM_DATA& Data);
  Result<> CommitOptions(OPTION_MENU_KIND Kind, const BMM_DATA& Data);
  Result<> CommitTimeout(const BMM_DATA& Data);
  Result<> CommitTextMode(const BMM_DATA& Data);
  Result<> CommitTerminals(const BMM_DATA& Data);
  Result<> CommitConsole(CONSOLE_KIND Kind, const BMM_DATA& Data);
  Result<> CommitNewOption(OPTION_MENU_KIND Kind, const BMM_DATA& Data);
  Result<> CommitHandleOption(const BMM_DATA& Data);

  size_t StepOffset = 0;
};
