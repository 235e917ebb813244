// smbiosview: the firmware's SMBIOS tables, structure by structure or as a list.
#include "platform/base/firmware.h"
#include "shell/debug/arguments.h"
#include "shell/debug/set.h"
#include "shell/debug/smbios/fields.h"
#include "shell/lib/text/hex_dump.h"
#include "shell/lib/text/numbers.h"

namespace {

// ParseQuery counts the options given by walking this table, so an option added here also falls
// under the rule that at most one may be used.
constexpr COMMAND_OPTION Options[] = {{u"-t", OPTION_VALUE}, {u"-h", OPTION_VALUE}, {u"-s"}, {u"-a"}};

// Marks a query without -t. It lies within the range of a type byte, so asking for type 254
// selects the same as giving no type.
constexpr uint8_t AnyType = 0xFE;
// TakeStructure ends its walk at a structure with this handle, and FindSmbiosStructureByHandle
// does not search for it.
constexpr uint16_t NoHandle = 0xFFFF;

// Indexed directly with ShowLevel, so the order must follow the values of SHOW_LEVEL.
constexpr const char* LevelNames[] = {"SHOW_NONE", "SHOW_OUTLINE", "SHOW_NORMAL", "SHOW_DETAIL", "SHOW_ALL"};

// What -a asks for holds until the Shell ends.
constinit SHOW_LEVEL ShowLevel = SHOW_DETAIL;

// The handle is optional rather than marked by a special number, because 0 is a handle that can be
// asked for.
struct QUERY {
  uint8_t Type = AnyType;
  std::optional<uint16_t> Handle;
  bool Statistics = false;
};

// Structures is a view of the firmware's own memory, not a copy. Version is packed by
// Smbios::Since, so it compares directly with the versions in the field rows.
struct TABLE {
  ByteView Structures;
  size_t Count;  // it may promise more than there are
  uint16_t Version;
};

struct SMBIOS_STATISTICS_ROW {
  size_t Index;
  uint8_t Type;
  uint16_t Handle;
  size_t Offset;
  size_t Length;
};

// Adding the two sizes works because the strings of a structure follow its formatted fields
// directly in memory.
ByteView WholeOf(const SMBIOS_RECORD& Record) {
  return BytesAt(Record.Fields.data(), Record.Fields.size() + Record.Strings.size());
}

// Structures are taken in their order, so two with one handle do not lead the walk in a circle.
std::optional<SMBIOS_RECORD> TakeStructure(ByteView& Rest) {
  // The record must be taken before its handle can be judged, so Rest has already moved past it
  // when the handle turns out to be 0xFFFF.
  auto Record = TakeSmbiosRecord(Rest);
  if (Record && Record->Header.Handle != NoHandle) return Record;
  // ShowStatistics keeps calling after a failure. Emptying Rest keeps those calls from resuming
  // the walk somewhere further on in the table.
  Rest = {};
  return std::nullopt;
}

// The search is bounded by the bytes of the table, not by Count, and it passes over structures
// whose handle is 0xFFFF instead of stopping there. If two structures share a handle, the first
// one is returned.
std::optional<SMBIOS_RECORD> FindSmbiosStructureByHandle(const TABLE& Table, uint16_t Handle) {
  if (Table.Count == 0 || Handle == NoHandle) return std::nullopt;
  for (ByteView Rest = Table.Structures; auto Record = TakeSmbiosRecord(Rest);)
    if (Record->Header.Handle == Handle) return Record;
  return std::nullopt;
}

// Prints the reason itself, so callers just pass the error on. When both checks fail, the wrong
// anchor is the one reported.
Result<ByteView> ReachStructures(AsciiView Anchor, AsciiView Expected, uint64_t Address, size_t Size) {
  if (Anchor != Expected || Address == 0) {
    PrintHiiMessage(Anchor != Expected ? Text::SmbiosDamaged : Text::SmbiosInaccessible);
    return EFI_NOT_FOUND;
  }
  return BytesAt(reinterpret_cast<const void*>(Address), Size);
}

// ShowTable picks between the two OpenTable overloads by the type of the entry point. This one
// takes the size and the count as the entry point states them.
Result<TABLE> OpenTable(const SMBIOS_TABLE_ENTRY_POINT& Entry) {
  ByteView Structures =
      TRY(ReachStructures(TextInField(Entry.AnchorString), "_SM_", Entry.TableAddress, Entry.TableLength));
  return TABLE{Structures, Entry.NumberOfSmbiosStructures, Smbios::Since(Entry.MajorVersion, Entry.MinorVersion)};
}

// This entry point has no count, and only an upper limit for the size.
Result<TABLE> OpenTable(const SMBIOS_TABLE_3_0_ENTRY_POINT& Entry) {
  ByteView Room =
      TRY(ReachStructures(TextInField(Entry.AnchorString), "_SM3_", Entry.TableAddress, Entry.TableMaximumSize));
  ByteView Rest = Room;
  // Count starts at 1 because the end marker is counted as a structure: two structures and the
  // marker give 3.
  for (size_t Count = 1;; ++Count) {
    // The header has to be read first, since TakeSmbiosRecord moves Rest past the structure.
    auto Header = ReadAt<EFI_SMBIOS_TABLE_HEADER>(Rest);
    bool IsWhole = TakeSmbiosRecord(Rest).has_value();
    // Tested before IsWhole, so an end marker that cannot be taken as a whole record still closes
    // the table. The returned view is cut down from the upper limit to the bytes walked so far.
    if (Header && Header->Type == SMBIOS_TYPE_END_OF_TABLE)
      return TABLE{Room.first(Room.size() - Rest.size()), Count, Smbios::Since(Entry.MajorVersion, Entry.MinorVersion)};
    if (!IsWhole) return EFI_NOT_FOUND;
  }
}

// The braces pass the multi-byte fields as plain values, so the message gets copies and not
// references into the firmware's structure.
void ShowSmbiosEntryPoint(const SMBIOS_TABLE_ENTRY_POINT& Entry) {
  PrintHiiMessage(Text::SmbiosEntryPoint, TextInField(Entry.AnchorString), Entry.EntryPointStructureChecksum,
                  Entry.EntryPointLength, Entry.MajorVersion, Entry.MinorVersion,
                  uint16_t{Entry.NumberOfSmbiosStructures}, uint16_t{Entry.MaxStructureSize},
                  uintptr_t{Entry.TableAddress}, uint16_t{Entry.TableLength}, Entry.EntryPointRevision,
                  Entry.SmbiosBcdRevision, TextInField(Entry.IntermediateAnchorString), Entry.IntermediateChecksum);
  PrintHexDump(2, 0, Entry.FormattedArea);
  PrintFormatted("\r\n");
}

// Braces refuse a narrowing conversion, so the 64-bit TableAddress compiles only where uintptr_t
// is 64 bits wide.
void ShowSmbios3EntryPoint(const SMBIOS_TABLE_3_0_ENTRY_POINT& Entry) {
  PrintHiiMessage(Text::Smbios3EntryPoint, TextInField(Entry.AnchorString), Entry.EntryPointStructureChecksum,
                  Entry.EntryPointLength, Entry.MajorVersion, Entry.MinorVersion, Entry.DocRev,
                  uint32_t{Entry.TableMaximumSize}, uintptr_t{Entry.TableAddress}, Entry.EntryPointRevision);
  PrintFormatted("\r\n");
}

// A structure that is promised but not there gets a row of zeros.
Result<> ShowStatistics(const TABLE& Table) {
  PrintHiiMessage(Text::SmbiosStatisticsRule);
  if (Table.Count == 0) {
    PrintHiiMessage(Text::SmbiosNoStatistics);
    return EFI_NOT_FOUND;
  }
  ByteView Rest = Table.Structures;
  // The loop runs to the promised count even when the structures end early, which is what produces
  // the rows of zeros.
  for (size_t Index = 1; Index <= Table.Count; ++Index) {
    SMBIOS_STATISTICS_ROW Row{};
    // Must be computed before TakeStructure shrinks Rest. With 60 of 100 bytes left, the next
    // structure starts at offset 40.
    size_t Offset = Table.Structures.size() - Rest.size();
    if (auto Record = TakeStructure(Rest))
      Row = {Index, Record->Header.Type, Record->Header.Handle, Offset, WholeOf(*Record).size()};
    PrintHiiMessage(Text::SmbiosStatisticsRow, Row.Index, Row.Type, Row.Handle, Row.Offset, Row.Length);
  }
  return {};
}

// ShowLevel is read here, so -a must already have been applied, as CommandSmbiosview does before
// it shows a table.
void ShowQuery(const QUERY& Query) {
  PrintHiiMessage(Text::SmbiosRule);
  PrintHiiMessage(Text::SmbiosQuery);
  PrintHiiMessage(Query.Type == AnyType ? Text::SmbiosQueryAnyType : Text::SmbiosQueryType, Query.Type);
  PrintHiiMessage(Query.Handle ? Text::SmbiosQueryHandle : Text::SmbiosQueryAnyHandle, Query.Handle.value_or(0));
  PrintHiiMessage(Text::SmbiosShowType, LevelNames[ShowLevel]);
}

void PrintRule() {
  PrintFormatted("\r\n");
  PrintHiiMessage(Text::SmbiosRule);
}

void ShowStructure(const TABLE& Table, const SMBIOS_RECORD& Record, size_t Index) {
  ByteView Whole = WholeOf(Record);
  PrintRule();
  PrintHiiMessage(Text::SmbiosStructureDump, Record.Header.Type, uint16_t{Record.Header.Handle}, Index, Whole.size(),
                  Whole.data());
  PrintHexDump(0, 0, Whole);
  ShowSmbiosStructureFields({Record, Table.Version, ShowLevel});
  PrintFormatted("\r\n");
}

// Index counts the skipped structures too, so it gives the place in the whole table, from 0. The
// statistics number the same structures from 1.
Result<> ShowStructuresOfType(const TABLE& Table, uint8_t Type) {
  ByteView Rest = Table.Structures;
  for (size_t Index = 0; Index < Table.Count; ++Index) {
    auto Record = TakeStructure(Rest);
    if (!Record) break;
    if (Type != AnyType && Type != Record->Header.Type) continue;
    ShowStructure(Table, *Record, Index);
    // The error leaves ShowTable through TRY and then the command, so a break also keeps the
    // second table from being shown.
    if (IsExecutionBreakRequested()) return EFI_NOT_FOUND;
  }
  return {};
}

// The table is opened before anything about it is printed. A handle that matches nothing shows no
// structure, but the call still succeeds.
template <class EntryPoint>
Result<> ShowTable(const EntryPoint& Entry, void (*ShowEntryPoint)(const EntryPoint&), const QUERY& Query) {
  TABLE Table = TRY(OpenTable(Entry));
  if (Query.Statistics) {
    PrintFormatted("\r\n");
    PrintHiiMessage(Text::SmbiosStatisticsRule);
    ShowEntryPoint(Entry);
    return ShowStatistics(Table);
  }
  ShowEntryPoint(Entry);
  ShowQuery(Query);
  if (!Query.Handle) {
    TRY(ShowStructuresOfType(Table, Query.Type));
  } else if (auto Record = FindSmbiosStructureByHandle(Table, *Query.Handle)) {
    ShowStructure(Table, *Record, 0);
  }
  PrintRule();
  return {};
}

// At most one option may be given, so a type and a handle never meet in one query, and neither
// joins the statistics: -t 4 -s counts as 2 and is refused.
Result<QUERY> ParseQuery(const ParameterPackage& Arguments) {
  auto Type = TRY(ValueOfOption(Arguments, u"-t"));
  auto Handle = TRY(ValueOfOption(Arguments, u"-h"));
  size_t Given = 0;
  for (const COMMAND_OPTION& Row : Options) Given += Arguments.IsOptionPresent(Row.Option);
  if (Given > 1) return Refuse(Text::TooManyArguments);

  QUERY Query{.Statistics = Arguments.IsOptionPresent(u"-s")};
  if (Type) Query.Type = GetNumberFromText(*Type);
  if (Handle) Query.Handle = GetNumberFromText(*Handle);
  return Query;
}

Result<SHELL_STATUS> CommandSmbiosview(const ParameterPackage& Arguments) {
  QUERY Query = TRY(ParseQuery(Arguments));
  auto* Entry = static_cast<const SMBIOS_TABLE_ENTRY_POINT*>(FindConfigurationTable(SMBIOS_TABLE_GUID));
  auto* Entry3 = static_cast<const SMBIOS_TABLE_3_0_ENTRY_POINT*>(FindConfigurationTable(SMBIOS3_TABLE_GUID));
  if (!Entry && !Entry3) {
    PrintHiiMessage(Text::SmbiosMissing);
    return SHELL_NOT_FOUND;
  }
  if (Arguments.IsOptionPresent(u"-a")) ShowLevel = SHOW_ALL;
  // Firmware may publish both entry points, and then both tables are shown, the older format
  // first. An error in the first ends the command before the second.
  if (Entry) TRY(ShowTable(*Entry, ShowSmbiosEntryPoint, Query));
  if (Entry3) TRY(ShowTable(*Entry3, ShowSmbios3EntryPoint, Query));
  return SHELL_SUCCESS;
}

}  // namespace

// A const object at namespace scope has internal linkage, so extern is needed for other source
// files to refer to the command.
extern const COMMAND SmbiosviewCommand{
    .Name = u"smbiosview",
    .Handler = CommandSmbiosview,
    .Manual = Text::SmbiosviewManual,
    .Options = Options,
    .MaxOperands = 0,
};
