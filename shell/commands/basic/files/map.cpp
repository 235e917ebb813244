// map: shows, defines, deletes and rebuilds the names of file systems and block devices.
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/file.h"
#include "shell/commands/basic/files/map_table.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/files/consistent_names.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION Options[] = {
    {u"-d", OPTION_VALUE}, {u"-r"}, {u"-v"}, {u"-c"}, {u"-f"}, {u"-u"}, {u"-t", OPTION_VALUE}, {u"-sfo", OPTION_VALUE},
};

bool IsTableOperation(const ParameterPackage& Arguments) {
  for (StringView Option : {u"-r", u"-c", u"-f", u"-u", u"-t"})
    if (Arguments.IsOptionPresent(Option)) return true;
  return false;
}

// Deletes the first of a device's names that matches, and says whether there was one.
Result<bool> DeleteMatchingMapName(StringView Pattern, EFI_HANDLE Handle) {
  auto Device = DevicePathOf(Handle);
  if (!Device) return false;
  auto Names = TRY(ListMappingNames(*Device));
  return DeleteMapping(TRY(MatchInSemicolonList(Names, Pattern))).has_value();
}

Result<> DeleteNames(const ParameterPackage& Arguments) {
  if (IsTableOperation(Arguments) || Arguments.IsOptionPresent(u"-v")) return Refuse(Text::ParametersConflict);
  auto Pattern = Arguments.GetOptionValue(u"-d");
  if (!Pattern) return Refuse(Text::TooFewArguments);
  auto Handles = HandlesWith(EFI_DEVICE_PATH_PROTOCOL::Guid);
  if (Handles.Status() == EFI_ACCESS_DENIED) return Fail(SHELL_ACCESS_DENIED, Text::AccessDenied);
  if (!Handles) return Fail(SHELL_UNSUPPORTED, Text::FailedWithStatus, Handles.error());

  bool Deleted = false;
  for (EFI_HANDLE Handle : *Handles) Deleted |= TRY(DeleteMatchingMapName(*Pattern, Handle));
  return Deleted ? EFI_SUCCESS : Refuse(Text::MapNameNotFound, *Pattern);
}

// A read of nothing lets a driver notice that its medium was changed.
Result<> ProbeForMediaChanges() {
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL::Guid))) {
    auto* Disk = OrEmpty(HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle));
    uint8_t Unused = 0;
    if (Disk && !Disk->Media->LogicalPartition) Disk->ReadBlocks(Disk, Disk->Media->MediaId, 0, 0, &Unused);
  }
  return {};
}

Result<> NameNewFileSystems() {
  Vector<DevicePathView> Devices;
  for (EFI_HANDLE Handle : TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid)))
    if (auto Device = DevicePathOf(Handle); Device && !FindFirstMappingOf(*Device)) TRY(Devices.Append(*Device));
  TRY(SortDevicePathTable(Devices));
  auto Table = TRY(BuildConsistentMapTable());
  for (DevicePathView Device : Devices) {
    // The user may have given the next name to another device.
    String Name;
    do Name = TRY(MakeDefaultMapName(false));
    while (FindDeviceMapping(Name));
    TRY(SetMapping(Name, Device));

    auto Consistent = BuildConsistentMapName(Device, Table);
    if (Consistent.Status() != EFI_NOT_FOUND) TRY(SetMapping(TRY(Consistent), Device));
  }
  return {};
}

Result<> RefreshTable(const ParameterPackage& Arguments) {
  TRY(ProbeForMediaChanges());
  if (Arguments.IsOptionPresent(u"-r")) TRY(BuildInitialMappings());
  return Arguments.IsOptionPresent(u"-u") ? NameNewFileSystems() : EFI_SUCCESS;
}

Result<> ShowTable(const ParameterPackage& Arguments) {
  MAP_QUERY Query{.Verbose = Arguments.IsOptionPresent(u"-v"),
                  .Consistent = Arguments.IsOptionPresent(u"-c"),
                  .Normal = Arguments.IsOptionPresent(u"-f"),
                  .StandardFormat = Arguments.IsOptionPresent(u"-sfo"),
                  .Name = Arguments.GetPositionalParameter(1)};
  if (!Query.Consistent && !Query.Normal && !Arguments.IsOptionPresent(u"-t")) Query.Consistent = Query.Normal = true;
  StringView Types = Arguments.GetOptionValue(u"-t").value_or(u"");
  if (Types.empty()) return PrintMappingTable(Query);

  Result<> Outcome;
  for (; !Types.empty(); Query.Header = false) {
    Query.Type = TakeField(Types, u',');
    auto Printed = PrintMappingTable(Query);
    if (Outcome) Outcome = Printed;
  }
  return Outcome;
}

bool IsAlphanumericText(StringView Text) {
  for (char16_t Character : Text)
    if (!IsDigit(Character) && ToUpper(Character) == ToLower(Character)) return false;
  return true;
}

// The target is a handle's number, or a name that a device has.
Result<> DefineName(StringView Typed, StringView Target) {
  EFI_HANDLE Handle = IsValidNumberText(Target, true) ? OrEmpty(GetHandleByIndex(GetNumberFromText(Target))) : nullptr;
  if (!Handle && !Target.ends_with(u':')) return Refuse(Text::InvalidArgument, Target);
  auto Name = TRY(CompleteMapName(Typed));
  StringView Stem = Name.View().substr(0, Name.size() - 1);
  if (Stem.empty() || !IsAlphanumericText(Stem)) return Refuse(Text::InvalidArgument, Typed);

  const DEVICE_MAPPING* Known = FindDeviceMapping(Target);
  if (!Handle && !Known) return Refuse(Text::InvalidArgument, Target);
  Result<DevicePathView> Device = Handle ? DevicePathOf(Handle) : Known->Device.View();
  if (!Device || !SetMapping(Name, *Device)) return Fail(SHELL_DEVICE_ERROR, Text::MapNoTarget, Target);
  return {};
}

Result<> Map(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-d")) return DeleteNames(Arguments);
  if (IsTableOperation(Arguments)) {
    if (auto Refreshed = RefreshTable(Arguments); !Refreshed)
      return Fail(SHELL_UNSUPPORTED, Text::FailedWithStatus, Refreshed.error());
    return ShowTable(Arguments);
  }

  auto Operands = Arguments.Operands();
  if (Operands.empty()) return ShowTable(Arguments);
  if (Operands.size() == 2) TRY(DefineName(Operands[0], Operands[1]));
  return PrintMappingTable({.StandardFormat = Arguments.IsOptionPresent(u"-sfo"), .Name = Operands[0]});
}

Result<SHELL_STATUS> CommandMap(const ParameterPackage& Arguments) {
  EFI_STATUS Status = Map(Arguments).Status();
  if (Status == EFI_OUT_OF_RESOURCES) Report(Text::FailedWithStatus, Status);
  return ToShellStatus(Status);
}

}  // namespace

extern const COMMAND MapCommand{
    .Name = u"map",
    .Handler = CommandMap,
    .Manual = Text::MapManual,
    .Options = Options,
    .MaxOperands = 2,
};
