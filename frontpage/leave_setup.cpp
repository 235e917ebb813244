// The reset box, and what surrounds a boot from a form.
#include "frontpage/leave_setup.h"

#include "frontpage/bootoption/boot.h"
#include "hii/message_box.h"
#include "platform/base/protocol.h"
#include "platform/uefi/form_browser_extension.h"

void ResetAfterConfirmation() {
  while (auto Key = ShowMessageBox({u"Configuration changed. Reset to apply it Now.", u"Press ENTER to reset"}))
    if (Key->UnicodeChar == u'\r') break;
  RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

void BootFromSetup(LOAD_OPTION_ENTRY& Option, const SCREEN_GEOMETRY& BootGeometry) {
  SystemTable->ConOut->SetAttribute(SystemTable->ConOut, EFI_LIGHTGRAY);
  SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
  auto* Browser = OrEmpty(LocateProtocol<FORM_BROWSER_EXTENSION_PROTOCOL>());
  if (Browser && Browser->IsResetRequired()) ResetAfterConfirmation();

  Ignore(SwitchConsoleResolution(BootGeometry));
  BootLoadOption(Option);
  Ignore(SwitchConsoleResolution(ReadSetupGeometry()));
}
