// The launcher, the one boot path of both machines: installs the stand-ins, starts the drivers, connects the
// controllers, runs the Shell or Foyer, and powers off with its exit code.
#include "firmware/services/launcher/drivers.h"
#include "firmware/services/launcher/foyer_setup.h"
#include "firmware/services/launcher/stand_ins.h"
#include "firmware/services/platform/variable_lock.h"
#include "platform/base/device_path.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/image.h"

namespace {

Result<EFI_HANDLE> Load(StringView Name) {
  EFI_HANDLE Image = nullptr;
  TRY(BootServices->LoadImage(false, ThisImage, TRY(BesideLauncher(Name)).Raw(), nullptr, 0, &Image));
  return Image;
}

Result<> ConnectControllers() {
  for (EFI_HANDLE Handle : TRY(ListAllHandles())) BootServices->ConnectController(Handle, nullptr, nullptr, true);
  return {};
}

// Does not return.
void RefuseApplication(StringView Name, EFI_STATUS Status) {
  char16_t Text[80];
  StringView Complaint = FormatInto(Text, "cannot start %s: %r", Name, Status);
  RuntimeServices->ResetSystem(EfiResetShutdown, BadFileStatus, (Complaint.size() + 1) * sizeof(char16_t), Text);
}

EFI_STATUS RunApplication(StringView Name, String& CommandLine) {
  auto Image = Load(Name);
  if (!Image) RefuseApplication(Name, Image.Status());
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(TRY(Image)));
  Loaded->LoadOptions = CommandLine.data();
  Loaded->LoadOptionsSize = CommandLine.empty() ? 0 : CommandLine.StoredSize();
  return BootServices->StartImage(*Image, nullptr, nullptr);
}

EFI_STATUS Boot(bool WantsFoyer, StringView StartOptions) {
  BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  TRY(InstallStandIns());
  TRY(StartDrivers());
  EnforceVariableLocks();
  TRY(ConnectControllers());
  if (WantsFoyer) Ignore(PrepareForFoyer());  // with a full variable store, Foyer is the place to make room
  StringView Name = WantsFoyer ? u"Foyer.efi" : u"Shell.efi";
  String CommandLine =
      WantsFoyer ? String{} : TRY(Concatenate({Name, StartOptions.empty() ? u"" : u" ", StartOptions}));
  return RunApplication(Name, CommandLine);
}

}  // namespace

EFI_STATUS ImageMain() {
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  String Options = TRY(TextFromBytes(BytesAt(Self->LoadOptions, Self->LoadOptionsSize)));
  StringView StartOptions = Options;
  AsciiString Task = TRY(Narrow(TakeField(StartOptions, u' ')));
  if (Task.View() == ServicesTask) return InstallStandIns().Status();

  EFI_STATUS Status = Boot(Task.View() == FoyerTask, StartOptions);
  RuntimeServices->ResetSystem(EfiResetShutdown, Status, 0, nullptr);
  return EFI_SUCCESS;  // were it to return, the stand-ins must stay loaded
}
