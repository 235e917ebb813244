// Foyer's start and end: publishes the form sets, shows the front page, and takes everything back in reverse order.
#include "frontpage/boot_manager/boot_manager.h"
#include "frontpage/bootoption/connect.h"
#include "frontpage/bootoption/enumerate.h"
#include "frontpage/bootoption/reporting.h"
#include "frontpage/device_manager/device_manager.h"
#include "frontpage/font.h"
#include "frontpage/front_page/front_page.h"
#include "frontpage/front_page_text.h"
#include "frontpage/leave_setup.h"
#include "frontpage/maintenance/manager.h"
#include "platform/image/entry.h"
#include "platform/uefi/console.h"
#include "shell/lib/hii_package.h"

namespace {

constexpr EFI_GUID FontListGuid = "78941450-90AB-4FB1-B75F-589214E24A0C"_guid;
constexpr EFI_GUID StringListGuid = "136A3048-752A-4BF6-A757-0936119538ED"_guid;

Result<> ShowFrontPage(DeviceManager& Devices) {
  SCREEN_GEOMETRY BootGeometry = ReadConsoleGeometry();
  BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
  EFI_HII_HANDLE Font = TRY(RegisterHiiPackageList(FontListGuid, ThisImage, {FontPackage()}));
  Finally RemoveFont{[Font] { RemoveHiiPackageList(Font); }};
  auto Strings = TRY(RegisteredMessages::Register(FrontPageText::Messages, StringListGuid, ThisImage));

  Ignore(SwitchConsoleResolution(ReadSetupGeometry()));
  Finally RestoreConsole{[&] { return SwitchConsoleResolution(BootGeometry); }};
  ReportProgress(EFI_SW_PC_USER_SETUP);
  ConnectAllControllers();
  Ignore(RefreshBootOptions());
  Ignore(Devices.BuildMainForm());  // only now have all drivers published their forms
  ForgetBootLogo();

  auto Request = TRY(FrontPage{}.Run());
  if (Request == EFI_BROWSER_ACTION_REQUEST_RESET) ResetAfterConfirmation();
  return {};
}

}  // namespace

// A menu that cannot be published is only missing from the front page. Whatever happens, the boot goes on.
EFI_STATUS ImageMain() {
  FileExplorer Explorer;
  Ignore(Explorer.Publish());
  DeviceManager Devices;
  Ignore(Devices.Publish());
  BootManager BootMenu;
  Ignore(BootMenu.Publish());
  MaintenanceManager Maintenance{Explorer};
  Ignore(Maintenance.Start());
  Ignore(ShowFrontPage(Devices));
  return EFI_SUCCESS;
}
