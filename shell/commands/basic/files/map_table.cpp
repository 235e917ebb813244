// Chooses the devices that map shows, and prints them.
#include "shell/commands/basic/files/map_table.h"

#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/console.h"
#include "platform/uefi/file.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/collation.h"

namespace {

constexpr StringView ConsistentStems[] = {u"HD", u"CD", u"FP", u"F"};
constexpr StringView Types[] = {u"cd", u"hd", u"fp"};
constexpr size_t TypeLength = 2;
constexpr uint16_t FloppyProduct = 0x0604;

// No text where no name does.
StringView FindName(StringView Names, auto Matches) {
  while (!Names.empty())
    if (StringView Name = TakeField(Names, u';'); Matches(Name)) return Name;
  return {};
}

bool IsDefaultName(StringView Name) {
  StringView Stem = TrimEnd(Name, u"0123456789:");
  return Stem == u"FS" || Stem == u"BLK";
}

StringView FindNameWithStem(StringView Names, StringView Stem) {
  return FindName(Names,
                  [Stem](StringView Name) { return StartsWithIgnoringCase(Name, Stem) && !IsDefaultName(Name); });
}

StringView FindConsistentName(StringView Names) {
  for (StringView Stem : ConsistentStems)
    if (StringView Name = FindNameWithStem(Names, Stem); !Name.empty()) return Name;
  return {};
}

Result<bool> IsSelected(const MAP_QUERY& Query, StringView Names) {
  if (Query.Type && !FindNameWithStem(Names, Query.Type->substr(0, TypeLength)).empty()) return true;
  if (Query.Name) return !TRY(MatchInSemicolonList(Names, TRY(CompleteMapName(*Query.Name)))).empty();
  return (Query.Consistent && !FindConsistentName(Names).empty()) ||
         (Query.Normal && !FindName(Names, IsDefaultName).empty());
}

Result<String> ListOtherNames(StringView Names, StringView Shown) {
  String Others;
  while (!Names.empty())
    if (StringView Name = TakeField(Names, u';'); Name != Shown)
      TRY(AppendFormat(Others, Others.empty() ? u"%s" : u";%s", Name));
  return Others;
}

MESSAGE MediaTypeOf(DevicePathView Device) {
  for (DeviceNode Node : Device) {
    if (Node.Is(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) return Text::MapHardDisk;
    if (Node.Is(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP)) return Text::MapCdRom;
    auto Acpi = Node.As<ACPI_HID_DEVICE_PATH>();
    if (Acpi && Acpi->HID == EisaPnpId(FloppyProduct)) return Text::MapFloppy;
  }
  return Text::MapUnknownMedia;
}

bool IsRemovable(DevicePathView Device) {
  for (DeviceNode Node : Device)
    if (Node.Type() == MESSAGING_DEVICE_PATH) return Node.SubType() == MSG_SCSI_DP || Node.SubType() == MSG_USB_DP;
  return false;
}

// Says whether the device was printed.
Result<bool> PrintHandleMappings(const MAP_QUERY& Query, EFI_HANDLE Handle) {
  auto Device = DevicePathOf(Handle);
  if (!Device) return false;
  auto Names = TRY(ListMappingNames(*Device));
  if (!TRY(IsSelected(Query, Names))) return false;

  StringView LaterNames = Names;
  StringView Shown = TakeField(LaterNames, u';');
  if (StringView Name = FindConsistentName(LaterNames); Query.Consistent && !Query.Normal && !Name.empty())
    Shown = Name;
  auto Aliases = TRY(ListOtherNames(Names, Shown));
  auto PathText = TRY(DevicePathToText(*Device, true));

  if (Query.StandardFormat) {
    PrintHiiMessage(Text::MapRecord, Shown, PathText, Query.Consistent ? u"" : Aliases.CStr());
    return true;
  }
  PrintHiiMessage(Text::MapEntry, Shown, Aliases, PathText);
  if (Query.Verbose && !Query.Type) {
    size_t Index = TRY(GetIndexOfHandle(Handle));
    auto MediaType = TRY(TextOf(MediaTypeOf(*Device)));
    auto Directory = TRY(QueryCurrentDirectory(Shown));
    PrintHiiMessage(Text::MapDetails, Index, MediaType, IsRemovable(*Device) ? "Yes" : "No", Directory);
  }
  return true;
}

bool IsKnownType(StringView Type) {
  for (StringView Known : Types)
    if (Type.starts_with(Known)) return true;
  return false;
}

void ReportEmptyTable(const MAP_QUERY& Query) {
  // The message takes the header's place.
  const auto& Screen = *SystemTable->ConOut->Mode;
  if (Query.Header && Screen.CursorRow > 0) MoveCursor(Screen.CursorColumn, Screen.CursorRow - 1);
  Query.Name ? Report(Text::MapNameNotFound, *Query.Name) : Report(Text::NoMappingFound);
}

}  // namespace

Result<> PrintMappingTable(const MAP_QUERY& Query) {
  if (!Query.Consistent && !Query.Normal && !Query.Name && !Query.Type) return Refuse(Text::TooFewArguments);
  if (Query.Type && !IsKnownType(*Query.Type)) return Refuse(Text::InvalidArgument, *Query.Type);
  if (Query.Header) Report(Query.StandardFormat ? Text::StandardFormatHeader : Text::MapHeading);

  auto Handles = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid));
  for (EFI_HANDLE Disk : TRY(HandlesWith(EFI_BLOCK_IO_PROTOCOL::Guid)))
    if (!Handles.Contains(Disk)) TRY(Handles.Append(Disk));
  bool Found = false;
  for (EFI_HANDLE Handle : Handles) Found |= TRY(PrintHandleMappings(Query, Handle));
  if (!Found) ReportEmptyTable(Query);
  return {};
}

Result<StringView> MatchInSemicolonList(StringView List, StringView Pattern) {
  while (!List.empty())
    if (StringView Item = TakeField(List, u';'); TRY(MatchesPattern(Item, Pattern))) return Item;
  return StringView{};
}

Result<String> CompleteMapName(StringView Name) { return Concatenate({Name, Name.ends_with(u':') ? u"" : u":"}); }
