// The reset box, and what surrounds a boot from a form.
#include "frontpage/leave_setup.h"

#include "frontpage/bootoption/boot.h"
#include "frontpage/front_page_text.h"
#include "hii/message_box.h"
#include "platform/base/protocol.h"
#include "platform/uefi/form_browser_extension.h"
#include "shell/lib/hii_package.h"

void ResetAfterConfirmation() {
  auto Changed = OrEmpty(TextOf(FrontPageText::ResetNeeded)), Asked = OrEmpty(TextOf(FrontPageText::ResetPrompt));
  while (auto Key = ShowMessageBox({Changed, Asked}))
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
