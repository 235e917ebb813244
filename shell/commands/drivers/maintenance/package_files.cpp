// Exports and imports package lists, which it matches with devices by their device-path packages.
#include "shell/commands/drivers/maintenance/package_files.h"

#include "platform/base/device_path_text.h"
#include "platform/base/hii_reader.h"
#include "platform/base/protocol.h"
#include "shell/commands/drivers/maintenance/package_check.h"
#include "shell/commands/drivers/set.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/files/replace_file.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/tolerate.h"

namespace {

using DATABASE = const EFI_HII_DATABASE_PROTOCOL;

Result<DATABASE*> RequireDatabase() {
  if (auto Database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>()) return *Database;
  return Fail(SHELL_NOT_FOUND, Text::ProtocolRequired, "EfiHiiDatabaseProtocol", DATABASE::Guid);
}

Result<Vector<DevicePathView>> DevicePathsIn(ByteView List) {
  Vector<DevicePathView> Paths;
  for (ByteView Rest = PackagesOf(List); auto Package = TakePackage(Rest);) {
    if (Package->Type != EFI_HII_PACKAGE_DEVICE_PATH) continue;
    if (auto Path = DevicePathView::Parse(Package->Body())) TRY(Paths.Append(*Path));
  }
  return Paths;
}

Result<EFI_HII_HANDLE> FindHiiHandleByDevicePath(DevicePathView Wanted, DATABASE& Database) {
  auto WantedText = TRY(DevicePathToText(Wanted));
  for (EFI_HII_HANDLE Handle : TRY(ListPackageLists(Database, EFI_HII_PACKAGE_DEVICE_PATH))) {
    auto List = TRY(Tolerate(ExportPackageList(Database, Handle)));
    for (DevicePathView Path : TRY(DevicePathsIn(List)))
      if (IsSameTextIgnoringCase(TRY(DevicePathToText(Path)), WantedText)) return Handle;
  }
  return EFI_NOT_FOUND;
}

// Null for no device.
Result<EFI_HII_HANDLE> FindHiiHandleForHandle(EFI_HANDLE Device, DATABASE& Database) {
  if (!Device) return nullptr;
  if (auto Path = DevicePathOf(Device))
    if (EFI_HII_HANDLE Handle = TRY(Tolerate(FindHiiHandleByDevicePath(*Path, Database)))) return Handle;
  return Fail(SHELL_DEVICE_ERROR, Text::HandleNotValid, TRY(GetIndexOfHandle(Device)), "Device");
}

Result<> Update(DATABASE& Database, EFI_HII_HANDLE Handle, ByteView List) {
  auto* Header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(List.data());
  EFI_STATUS Status = Database.UpdatePackageList(&Database, Handle, Header);
  if (Failed(Status)) return Fail(SHELL_DEVICE_ERROR, Text::FunctionFailed, "HiiDatabase->UpdatePackageList", Status);
  return {};
}

Result<> UpdateByDevicePath(DATABASE& Database, ByteView List) {
  for (DevicePathView Path : TRY(DevicePathsIn(List))) {
    EFI_HII_HANDLE Handle = TRY(Tolerate(FindHiiHandleByDevicePath(Path, Database)));
    if (!Handle) {
      PrintHiiMessage(Text::PackagesSkipped,
                      TRY(DevicePathToText(Path, /*DisplayOnly=*/true, /*AllowShortcuts=*/true)));
      continue;
    }
    TRY(Update(Database, Handle, List));
    EFI_HANDLE Owner = OrEmpty(LocateDevice(EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid, Path)).Handle;
    PrintHiiMessage(Text::PackagesUpdated, TRY(GetIndexOfHandle(Owner)));
  }
  return {};
}

}  // namespace

Result<> ExportPackageFile(EFI_HANDLE Device, StringView FileName) {
  auto Output = FileReplacement::Begin(FileName);
  if (!Output) return Fail(SHELL_DEVICE_ERROR, Text::CannotOpenFile, FileName);
  DATABASE* Database = TRY(RequireDatabase());
  EFI_HII_HANDLE Handle = TRY(FindHiiHandleForHandle(Device, *Database));
  auto Lists = FetchSized([&](size_t* Size, uint8_t* Buffer) {
    return Database->ExportPackageLists(Database, Handle, Size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(Buffer));
  });
  if (!Lists) return Fail(SHELL_DEVICE_ERROR, Text::FunctionFailed, "HiiDatabase->ExportPackageLists", Lists.error());
  if (!Output->Write(*Lists) || !Output->Commit()) return Fail(SHELL_DEVICE_ERROR, Text::PackagesWriteFailed, FileName);
  PrintHiiMessage(Text::PackagesComplete);
  return {};
}

Result<> ImportPackageFile(EFI_HANDLE Device, StringView FileName) {
  auto Input = OpenFileByPathText(FileName);
  if (!Input) return Fail(SHELL_DEVICE_ERROR, Text::CannotOpenFile, FileName);
  DATABASE* Database = TRY(RequireDatabase());
  auto Content = Input->ReadAll();
  auto Lists = Content ? SplitCheckedPackageLists(*Content) : Content.error();
  if (!Lists) return Fail(SHELL_DEVICE_ERROR, Text::PackagesReadFailed, FileName);

  if (Device) {
    TRY(Update(*Database, TRY(FindHiiHandleForHandle(Device, *Database)), Lists->front()));
  } else {
    for (ByteView List : *Lists) TRY(UpdateByDevicePath(*Database, List));
  }
  PrintHiiMessage(Text::PackagesComplete);
  return {};
}
