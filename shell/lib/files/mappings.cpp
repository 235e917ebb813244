// The list of mappings. The variable "cwd" mirrors the current one, and is how a nested Shell learns of it.
#include "shell/lib/files/mappings.h"

#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/file.h"
#include "shell/lib/environment.h"
#include "shell/lib/files/consistent_names.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/collation.h"

namespace {

constexpr StringView CurrentDirectoryVariable = u"cwd";
constexpr const EFI_GUID& FileSystemGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid;

constinit OwningList<DEVICE_MAPPING> MapList;
constinit DEVICE_MAPPING* CurrentMapping = nullptr;
constinit size_t NextFsNumber = 0;
constinit size_t NextBlkNumber = 0;

DEVICE_MAPPING* FindMapping(StringView Name) {
  if (Name.ends_with(u':')) Name.remove_suffix(1);
  if (Name.empty()) return nullptr;
  return MapList.FindIf([Name](const DEVICE_MAPPING& Mapping) {
    return IsSameTextIgnoringCase(Mapping.Name.View().substr(0, Mapping.Name.size() - 1), Name);
  });
}

Result<Owned<DEVICE_MAPPING>> MakeMapping(StringView Name, DevicePathView Device) {
  auto Mapping = TRY(Make<DEVICE_MAPPING>());
  Mapping->Name = TRY(String::From(Name));
  Mapping->Device = TRY(DevicePath::From(Device));
  return Mapping;
}

Result<> AddMapping(StringView Name, DevicePathView Device) {
  MapList.Append(TRY(MakeMapping(Name, Device)));
  return {};
}

Result<Vector<DevicePathView>> SortedDevicesWith(const EFI_GUID& Protocol) {
  Vector<DevicePathView> Devices;
  auto Handles = TRY(HandlesWith(Protocol));
  for (EFI_HANDLE Handle : Handles)
    if (auto Device = DevicePathOf(Handle)) TRY(Devices.Append(*Device));
  TRY(SortDevicePathTable(Devices));
  return Devices;
}

// Gives the directories in which commands are to be looked for.
Result<String> MapFileSystems() {
  String SearchPath;
  auto Devices = TRY(SortedDevicesWith(FileSystemGuid));
  auto Table = TRY(BuildConsistentMapTable());
  for (DevicePathView Device : Devices) {
    auto Name = TRY(MakeDefaultMapName(/*Block=*/false));
    TRY(AddMapping(Name, Device));
    if (!SearchPath.empty()) TRY(SearchPath.Append(u';'));
    TRY(AppendFormat(SearchPath, u"%s\\efi\\tools\\;%s\\efi\\boot\\;%s\\", Name, Name, Name));

    auto ConsistentName = BuildConsistentMapName(Device, Table);
    if (ConsistentName.Status() != EFI_NOT_FOUND) TRY(AddMapping(TRY(ConsistentName), Device));
  }
  return SearchPath;
}

Result<> MapBlockDevices() {
  auto Devices = TRY(SortedDevicesWith(EFI_BLOCK_IO_PROTOCOL::Guid));
  for (DevicePathView Device : Devices) TRY(AddMapping(TRY(MakeDefaultMapName(/*Block=*/true)), Device));
  return {};
}

Result<> AdoptCurrentDirectory(bool HadCurrentMapping) {
  const ENVIRONMENT_ENTRY* Variable = FindShellVariable(CurrentDirectoryVariable);
  if (!Variable) return {};
  StringView Name = MappingNameOf(Variable->Value);
  if (Name.empty() && HadCurrentMapping) return EFI_UNSUPPORTED;
  if (DEVICE_MAPPING* Mapping = FindMapping(Name)) {
    Mapping->CurrentDirectory = TRY(String::From(Variable->Value.View().substr(Name.size())));
    CurrentMapping = Mapping;
  } else if (HadCurrentMapping) {
    ClearCurrentMapping();
  }
  return {};
}

// On failure nothing has changed.
Result<> ChangeDirectory(DEVICE_MAPPING& Mapping, StringView Directory, bool MakeCurrent) {
  auto Copy = TRY(String::From(TrimEnd(Directory, u"\\")));
  if (MakeCurrent) {
    TRY(StoreShellVariable(CurrentDirectoryVariable, TRY(Concatenate({Mapping.Name, Copy})), /*Volatile=*/true));
    CurrentMapping = &Mapping;
  }
  Mapping.CurrentDirectory = std::move(Copy);
  return {};
}

}  // namespace

Result<> BuildInitialMappings() {
  bool HadCurrentMapping = CurrentMapping != nullptr;
  ReleaseMappings();
  auto SearchPath = TRY(MapFileSystems());
  TRY(MapBlockDevices());
  auto Stored = StoreShellVariable(u"path", SearchPath, /*Volatile=*/true);
  if (!SearchPath.empty()) TRY(Stored);
  TRY(AdoptCurrentDirectory(HadCurrentMapping));
  return MapList.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

void ReleaseMappings() {
  MapList.Clear();
  CurrentMapping = nullptr;
  NextFsNumber = NextBlkNumber = 0;
}

Result<String> MakeDefaultMapName(bool Block) {
  return Block ? Format(u"BLK%d:", NextBlkNumber++) : Format(u"FS%d:", NextFsNumber++);
}

Result<> SetMapping(StringView Name, DevicePathView Device) {
  if (Name.size() < 2 || !Name.ends_with(u':')) return EFI_INVALID_PARAMETER;
  if (!LocateDevice(FileSystemGuid, Device) && !LocateDevice(EFI_BLOCK_IO_PROTOCOL::Guid, Device))
    return EFI_INVALID_PARAMETER;
  // The name and the path may be those of the mapping that goes.
  auto Mapping = TRY(MakeMapping(Name, Device));
  Ignore(DeleteMapping(Mapping->Name));
  MapList.Append(std::move(Mapping));
  return {};
}

Result<> DeleteMapping(StringView Name) {
  if (!Name.ends_with(u':')) return EFI_INVALID_PARAMETER;
  DEVICE_MAPPING* Mapping = FindMapping(Name);
  if (!Mapping) return EFI_NOT_FOUND;
  if (Mapping == CurrentMapping) ClearCurrentMapping();
  MapList.Remove(*Mapping);
  return {};
}

const DEVICE_MAPPING* FindDeviceMapping(StringView Name) { return FindMapping(Name); }

const DEVICE_MAPPING* FindFirstMappingOf(DevicePathView Device) {
  return MapList.FindIf([Device](const DEVICE_MAPPING& Mapping) { return Mapping.Device == Device; });
}

Result<String> ListMappingNames(DevicePathView Device) {
  String Names;
  for (const DEVICE_MAPPING& Mapping : MapList)
    if (Mapping.Device == Device) TRY(AppendFormat(Names, Names.empty() ? u"%s" : u";%s", Mapping.Name));
  return Names;
}

Result<DevicePath> ToDevicePath(StringView Path) {
  auto Absolute = TRY(MakeAbsolutePath(Path));
  StringView Name = MappingNameOf(Absolute);
  const DEVICE_MAPPING* Mapping = FindMapping(Name);
  if (!Mapping) return EFI_NOT_FOUND;
  EFI_HANDLE Volume = TRY(LocateDevice(FileSystemGuid, Mapping->Device)).Handle;
  return DevicePathOfFile(Volume, Absolute.View().substr(Name.size()));
}

Result<String> ToShellPath(DevicePathView Path) {
  LOCATED_DEVICE Volume = TRY(LocateDevice(FileSystemGuid, Path));
  const DEVICE_MAPPING* Mapping = MapList.FindIf([&](const DEVICE_MAPPING& Candidate) {
    return OrEmpty(LocateDevice(FileSystemGuid, Candidate.Device)).Handle == Volume.Handle;
  });
  if (!Mapping) return EFI_NOT_FOUND;

  auto Text = TRY(String::From(Mapping->Name));
  for (DeviceNode Node : Volume.Rest) {
    if (!Node.Is(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP)) return EFI_NOT_FOUND;
    Text = TRY(JoinPath(Text, TRY(TextFromBytes(Node.Data()))));
  }
  return Text;
}

Result<String> QueryCurrentDirectory() {
  const ENVIRONMENT_ENTRY* Variable = MapList.empty() ? nullptr : FindShellVariable(CurrentDirectoryVariable);
  if (!Variable) return EFI_NOT_FOUND;
  return String::From(Variable->Value);
}

Result<String> QueryCurrentDirectory(StringView Name) {
  const DEVICE_MAPPING* Mapping = FindMapping(Name);
  if (!Mapping) return EFI_NOT_FOUND;
  return Concatenate({Mapping->Name, Mapping->CurrentDirectory});
}

Result<> SetCurrentDirectory(StringView Directory) {
  auto Path = TRY(NormalizedPath(Directory));
  StringView Name = MappingNameOf(Path);
  DEVICE_MAPPING* Mapping = Name.empty() ? CurrentMapping : FindMapping(Name);
  if (!Mapping) return EFI_NOT_FOUND;
  bool NameAlone = !Name.empty() && Path == Name;
  StringView Below = NameAlone ? Mapping->CurrentDirectory.View() : Path.View().substr(Name.size());
  return ChangeDirectory(*Mapping, Below, /*MakeCurrent=*/true);
}

Result<> SetCurrentDirectory(StringView Name, StringView Directory) {
  if (MapList.empty()) return EFI_NOT_FOUND;
  DEVICE_MAPPING* Mapping = FindMapping(Name);
  if (!Mapping || Directory.contains(u':')) return EFI_INVALID_PARAMETER;
  auto Path = TRY(JoinPath({}, Directory));
  NormalizeFilePath(Path);
  return ChangeDirectory(*Mapping, Path, Mapping == CurrentMapping);
}

void RepublishCurrentDirectory() {
  if (CurrentMapping) Ignore(ChangeDirectory(*CurrentMapping, CurrentMapping->CurrentDirectory, /*MakeCurrent=*/true));
}

void ClearCurrentMapping() {
  CurrentMapping = nullptr;
  Ignore(StoreShellVariable(CurrentDirectoryVariable, {}, /*Volatile=*/true));
}
