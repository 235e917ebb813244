// The boot or the driver options as the pages list them, and the changes to their variables.
#pragma once

#include "frontpage/bootoption/load_option.h"
#include "frontpage/maintenance/page_data.h"

struct OPTION_MENU_ENTRY {
  LOAD_OPTION_ENTRY Option;
  bool IsBootNext = false;
  bool IsDeleted = false;  // it stays in the menu, as the page data knows the entries by their index

  uint32_t OrderValue() const { return Option.OptionNumber + 1; }
};

using OPTION_MENU = Vector<OPTION_MENU_ENTRY>;

constexpr LOAD_OPTION_KIND OptionKindOf(OPTION_MENU_KIND Kind) {
  return Kind == BootMenu ? LOAD_OPTION_KIND::Boot : LOAD_OPTION_KIND::Driver;
}

// The active boot options that are not hidden, and all driver options; each in their order.
Result<OPTION_MENU> BuildBootOptionMenu();
Result<OPTION_MENU> BuildDriverOptionMenu();

// Of legacy options of one device type that follow each other, only the first is listed.
void FillOrderList(const OPTION_MENU& Menu, ORDER_LIST& List);

// Choice is an index into the boot menu, or NoBootNextChoice.
Result<> WriteBootNext(OPTION_MENU& Menu, uint32_t Choice);

// May be repeated after a failure.
Result<> DeleteCheckedOptions(OPTION_MENU& Menu, const ENTRY_BYTES& Checks);

// Moves the listed numbers to the front of the stored order, with one write. No number comes or goes.
Result<> ReorderOptions(LOAD_OPTION_KIND Kind, const ORDER_LIST& List);

// An option without a description is named after its variable.
Result<> AddNewOption(LOAD_OPTION_KIND Kind, DevicePathView Path, StringView Description, StringView OptionalData,
                      bool ForceReconnect);
