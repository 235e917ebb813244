// "BmmData", the buffer varstore behind the boot maintenance manager's pages.
#pragma once

#include <array>

#include "hii/varstore.h"

// Of any list, a page shows this many.
inline constexpr size_t MaxPageEntries = 100;

inline constexpr uint32_t NoBootNextChoice = 0x10000;

// A byte for each entry of a menu: a check box, or the index of a choice.
using ENTRY_BYTES = std::array<uint8_t, MaxPageEntries>;

// Each option's number plus 1; a zero ends the list.
using ORDER_LIST = std::array<uint32_t, MaxPageEntries>;

// These index the arrays of BMM_DATA.
enum CONSOLE_KIND : size_t { ConsoleInput, ConsoleOutput, ConsoleError, ConsoleKindCount };
enum OPTION_MENU_KIND : size_t { BootMenu, DriverMenu, OptionMenuCount };
enum TERMINAL_SETTING : size_t {
  BaudRateSetting,
  DataBitsSetting,
  StopBitsSetting,
  ParitySetting,
  TerminalTypeSetting,
  FlowControlSetting,
  TerminalSettingCount
};

struct NEW_OPTION_TEXTS {
  std::array<char16_t, 100> Description;
  std::array<char16_t, 127> OptionalData;

  bool operator==(const NEW_OPTION_TEXTS&) const = default;
};

struct HANDLE_PAGE_DATA {
  std::array<char16_t, 100> Description;
  std::array<char16_t, 100> OptionalData;
  uint8_t Active;
  uint8_t ForceReconnect;
};

struct BMM_DATA {
  uint16_t Timeout;
  uint16_t Padding1;
  uint32_t BootNext;  // an index into the boot menu
  uint8_t Reserved1[10];
  HANDLE_PAGE_DATA HandlePage;
  uint8_t Reserved2[106];
  ENTRY_BYTES ConsoleChecks[ConsoleKindCount];  // the console devices, then the terminals
  uint16_t Padding2;
  ORDER_LIST Order[OptionMenuCount];
  ENTRY_BYTES DeleteChecks[OptionMenuCount];
  ENTRY_BYTES DeleteMarks[OptionMenuCount];
  ENTRY_BYTES TerminalSettings[TerminalSettingCount];
  uint8_t Reserved3[32];
  uint16_t TextMode;
  NEW_OPTION_TEXTS NewOption[OptionMenuCount];
  uint8_t NewOptionChanged[OptionMenuCount];
  uint8_t Reserved4;
  uint8_t ForceReconnect;
  uint16_t Padding3;
};
static_assert(sizeof(BMM_DATA) == 3576 && offsetof(BMM_DATA, HandlePage) == 18 &&
              offsetof(BMM_DATA, ConsoleChecks) == 526 && offsetof(BMM_DATA, Order) == 828 &&
              offsetof(BMM_DATA, DeleteChecks) == 1628 && offsetof(BMM_DATA, TerminalSettings) == 2028 &&
              offsetof(BMM_DATA, TextMode) == 2660 && offsetof(BMM_DATA, ForceReconnect) == 3573);

constexpr size_t ConsoleChecksOffset(CONSOLE_KIND Kind) {
  return offsetof(BMM_DATA, ConsoleChecks) + Kind * sizeof(ENTRY_BYTES);
}
constexpr size_t OrderOffset(OPTION_MENU_KIND Kind) { return offsetof(BMM_DATA, Order) + Kind * sizeof(ORDER_LIST); }
constexpr size_t DeleteChecksOffset(OPTION_MENU_KIND Kind) {
  return offsetof(BMM_DATA, DeleteChecks) + Kind * sizeof(ENTRY_BYTES);
}
constexpr size_t TerminalSettingOffset(TERMINAL_SETTING Setting) {
  return offsetof(BMM_DATA, TerminalSettings) + Setting * sizeof(ENTRY_BYTES);
}
constexpr size_t DescriptionOffset(OPTION_MENU_KIND Kind) {
  return offsetof(BMM_DATA, NewOption) + Kind * sizeof(NEW_OPTION_TEXTS);
}
constexpr size_t OptionalDataOffset(OPTION_MENU_KIND Kind) {
  return DescriptionOffset(Kind) + offsetof(NEW_OPTION_TEXTS, OptionalData);
}

// The entries of a menu that have a place on a page.
template <class Entries>
auto ShownOf(Entries& All) {
  return std::span{All.data(), All.size() < MaxPageEntries ? All.size() : MaxPageEntries};
}

inline constexpr EFI_GUID MaintenanceFormSetGuid = "642237C7-35D4-472D-8365-12E0CCF27A22"_guid;
inline constexpr VARSTORE MaintenanceStore{MaintenanceFormSetGuid, u"BmmData", 0x1000, sizeof(BMM_DATA)};
