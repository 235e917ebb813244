// The launcher, the one boot path of both machines: installs the stand-ins, starts the drivers, connects the
// controllers, runs the Shell or Foyer, and powers off with its exit code.
#include "firmware/services/launch_options.h"
#include "firmware/services/launcher/stand_ins.h"
#include "platform/base/device_path.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/uefi/image.h"

namespace {

constexpr StringView Drivers[] = {u"Ledgerly.efi", u"Quillon.efi", u"Bramble.efi", u"Tarrock.efi"};

Result<DevicePath> BesideLauncher(StringView Name) {
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  auto FileNode = OrEmpty(DevicePathView::From(Self->FilePath)).LastNode();
  String Path = TRY(TextFromBytes(FileNode && FileNode->Is<FILEPATH_DEVICE_PATH>() ? FileNode->Data() : ByteView{}));
  StringView Folder = Path.View().substr(0, Path.View().rfind(u'\\') + 1);
  return DevicePathOfFile(Self->DeviceHandle, TRY(Concatenate({Folder.empty() ? u"\\" : Folder, Name})));
}

Result<EFI_HANDLE> Load(StringView Name) {
  EFI_HANDLE Image = nullptr;
  TRY(BootServices->LoadImage(false, ThisImage, TRY(BesideLauncher(Name)).Raw(), nullptr, 0, &Image));
  return Image;
}

// The machine is of use without a driver, so one that is absent or fails stops nothing.
void StartDrivers() {
  for (StringView Name : Drivers) {
    auto Image = Load(Name);
    if (Image.Status() == EFI_NOT_FOUND) continue;
    EFI_STATUS Status = Image ? BootServices->StartImage(*Image, nullptr, nullptr) : Image.Status();
    if (Failed(Status)) PrintToConsole("Cannot start %s: %r\n", Name, Status);
  }
}

Result<> ConnectControllers() {
  for (EFI_HANDLE Handle : TRY(ListAllHandles())) BootServices->ConnectController(Handle, nullptr, nullptr, true);
  return {};
}

EFI_STATUS RunApplication(StringView Name, String& CommandLine) {
  auto Image = Load(Name);
  if (!Image) PrintToConsole("Cannot start %s: %r\n", Name, Image.Status());
  auto* Loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(TRY(Image)));
  Loaded->LoadOptions = CommandLine.data();
  Loaded->LoadOptionsSize = CommandLine.empty() ? 0 : CommandLine.StoredSize();
  return BootServices->StartImage(*Image, nullptr, nullptr);
}

EFI_STATUS Boot(bool WantsFoyer, StringView StartOptions) {
  BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  TRY(InstallStandIns());
  StartDrivers();
  TRY(ConnectControllers());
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
