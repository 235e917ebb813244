// The devices that can be the input, the output or the error console, and the variable that says which are.
#pragma once

#include "frontpage/maintenance/terminals.h"

struct CONSOLE_ENTRY {
  DevicePath Path;  // for a terminal, that of its port
  bool IsActive = false;
  std::optional<size_t> Terminal;  // an index into the terminal menu
};

struct CONSOLE_MENU {
  Vector<CONSOLE_ENTRY> Entries;  // the devices, then the terminals
  Vector<DevicePath> Unlisted;    // what else the variable names: no page can remove that, so it is kept
};

// Each terminal that the console's variable names takes its settings from there. A variable that is no device path
// counts as absent.
Result<CONSOLE_MENU> BuildConsoleMenu(CONSOLE_KIND Kind, std::span<TERMINAL_ENTRY> Terminals);

// Replaces the variable with one write. Checks tells for the entries that a page shows whether they belong in it.
Result<> WriteConsoleVariable(CONSOLE_KIND Kind, const CONSOLE_MENU& Menu, const ENTRY_BYTES& Checks,
                              std::span<const TERMINAL_ENTRY> Terminals);
