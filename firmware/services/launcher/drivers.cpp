#include "firmware/services/launcher/drivers.h"

#include "firmware/services/platform/database_builder.h"
#include "firmware/services/platform/firmware_volume.h"
#include "firmware/services/platform/hob_list.h"
#include "platform/base/file.h"
#include "platform/base/format.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/hob.h"
#include "platform/uefi/image.h"

namespace {

struct DRIVER {
  StringView Name;
  EFI_GUID FileName;
};

constexpr DRIVER Drivers[] = {
    {u"Ledgerly", PCD_DRIVER_FILE_GUID},
    {u"Quillon", "25C417A5-BCB8-45B6-B448-AFA1303F02A7"_guid},
    {u"Bramble", "F89C0FA4-728C-4ECE-88F6-8204BBC91B23"_guid},
    {u"Tarrock", "EB6386C8-067D-48BE-85A8-F269F00B6380"_guid},
};

// Token 1 makes Foyer's banner warn of a test key. Foyer finds the setup text size by its space and numbers.
constexpr TOKEN_DECLARATION PlatformTokens[] = {
    {.Name = "Corvane.TestKeyUsed",
     .Storage = PCD_STORAGE::Hii,
     .DatumSize = 1,
     .IsBoolean = true,
     .Variable = {TestKeyVariable, LauncherVendorGuid}},
    {.Name = "Corvane.SetupTextColumns",
     .Storage = PCD_STORAGE::Hii,
     .DatumSize = sizeof(uint32_t),
     .Number = 80,
     .Variable = {SetupTextSizeVariable, LauncherVendorGuid, 0},
     .Space = &LauncherVendorGuid,
     .ExtendedToken = SetupTextColumnsToken},
    {.Name = "Corvane.SetupTextRows",
     .Storage = PCD_STORAGE::Hii,
     .DatumSize = sizeof(uint32_t),
     .Number = 25,
     .Variable = {SetupTextSizeVariable, LauncherVendorGuid, sizeof(uint32_t)},
     .Space = &LauncherVendorGuid,
     .ExtendedToken = SetupTextRowsToken},
};

// Both machines have no phase before this one, so the HOB list is empty and the DXE part is the whole database.
Result<> ProvideDatabase(FirmwareVolume& Volume) {
  TRY(Volume.AddSection(PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW, TRY(BuildDatabasePart({.Tokens = PlatformTokens}))));
  if (FindConfigurationTable(EFI_HOB_LIST_GUID)) return {};
  return BootServices->InstallConfigurationTable(&EFI_HOB_LIST_GUID,
                                                 TRY(BuildHobList(PCD_PEI_DATABASE_HOB_GUID, {})).Release());
}

Result<> StartDriver(FirmwareVolume& Volume, const DRIVER& Driver) {
  auto Source = File::OpenPath(TRY(BesideLauncher(TRY(Concatenate({Driver.Name, u".efi"})))), EFI_FILE_MODE_READ);
  if (Source.Status() == EFI_NOT_FOUND) return {};
  Bytes Name;
  TRY(AppendText(Name, Driver.Name));
  TRY(Volume.AddSection(Driver.FileName, EFI_SECTION_USER_INTERFACE, std::move(Name)));
  TRY(Volume.AddSection(Driver.FileName, EFI_SECTION_PE32, TRY(TRY(Source).ReadAll())));
  return BootServices->StartImage(TRY(Volume.LoadImage(Driver.FileName)), nullptr, nullptr);
}

}  // namespace

Result<DevicePath> BesideLauncher(StringView Name) {
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  auto FileNode = OrEmpty(DevicePathView::From(Self->FilePath)).LastNode();
  String Path = TRY(TextFromBytes(FileNode && FileNode->Is<FILEPATH_DEVICE_PATH>() ? FileNode->Data() : ByteView{}));
  StringView Folder = Path.View().substr(0, Path.View().rfind(u'\\') + 1);
  return DevicePathOfFile(Self->DeviceHandle, TRY(Concatenate({Folder.empty() ? u"\\" : Folder, Name})));
}

Result<> StartDrivers() {
  FirmwareVolume& Volume = *TRY(Make<FirmwareVolume>()).Release();
  TRY(Volume.Install());
  TRY(ProvideDatabase(Volume));
  for (const DRIVER& Driver : Drivers)
    if (auto Started = StartDriver(Volume, Driver); !Started)
      PrintToConsole("Cannot start %s.efi: %r\n", Driver.Name, Started.Status());
  return {};
}
