// A structure's header, and the choice of its rows by its type.
#include "shell/debug/set.h"
#include "shell/debug/smbios/fields.h"

using namespace Smbios;

namespace {

// Gives names only. The rows of a type are found separately by RowsOf, so a new type needs an
// entry here and a layout in one of the tables searched there.
constexpr VALUE_TEXT StructureTypes[] = {
    {0, "BIOS Information"},
    {1, "System Information"},
    {2, "Base Board Information"},
    {3, "System Enclosure"},
    {4, "Processor Information"},
    {5, "Memory Controller Information"},
    {6, "Memory Module Information"},
    {7, "Cache Information"},
    {8, "Port Connector Information"},
    {9, "System Slots"},
    {10, "On Board Devices Information"},
    {11, "OEM Strings"},
    {12, "System Configuration Options"},
    {13, "BIOS Language Information"},
    {14, "Group Associations"},
    {15, "System Event Log"},
    {16, "Physical Memory Array"},
    {17, "Memory Device"},
    {18, "32-bit Memory Error Information"},
    {19, "Memory Array Mapped Address"},
    {20, "Memory Device Mapped Address"},
    {21, "Built-in Pointing Device"},
    {22, "Portable Battery"},
    {23, "System Reset"},
    {24, "Hardware Security"},
    {25, "System Power Controls"},
    {26, "Voltage Probe"},
    {27, "Cooling Device"},
    {28, "Temperature Probe"},
    {29, "Electrical Current Probe"},
    {30, "Out-of-Band Remote Access"},
    {31, "Boot Integrity Services (BIS) Entry Point"},
    {32, "System Boot Information"},
    {33, "64-bit Memory Error Information"},
    {34, "Management Device"},
    {35, "Management Device Component"},
    {36, "Management Device Threshold Data"},
    {37, "Memory Channel"},
    {38, "IPMI Device Information"},
    {39, "System Power Supply"},
    {40, "Additional Information"},
    {41, "Onboard Devices Extended Information"},
    {42, "Management Controller Host Interface"},
    {43, "TPM Device"},
    {126, "Inactive"},
    {127, "End-of-Table"},
};

// The label is the whole message, and Nowhere says that no field of the structure is read for it.
// The next two tables work the same way.
constexpr FIELD_ROW InactiveFields[] = {{"Inactive structure --- Needn't interpret it.\r\n", AsPattern, Nowhere}};
constexpr FIELD_ROW EndOfTableFields[] = {{"This structure indicates the End-of-table!\r\n", AsPattern, Nowhere}};
constexpr FIELD_ROW UndefinedFields[] = {{"Structure Type undefined!\r\n", AsPattern, Nowhere}};

constexpr Layouts MarkerLayouts = {{126, InactiveFields}, {SMBIOS_TYPE_END_OF_TABLE, EndOfTableFields}};

// The first layout with the type wins, so a type should appear in one table only. A type found in
// none gets UndefinedFields, even if StructureTypes has a name for it, so the caller always has
// rows to print.
FieldRows RowsOf(uint8_t Type) {
  for (Layouts Subject : {SystemLayouts, ProcessorLayouts, MemoryLayouts, ConnectorLayouts, PowerLayouts,
                          ManagementLayouts, EventLogLayouts, MarkerLayouts})
    for (const LAYOUT& Layout : Subject)
      if (Layout.Type == Type) return Layout.Rows;
  return UndefinedFields;
}

}  // namespace

void ShowSmbiosStructureFields(const STRUCTURE& Structure) {
  // The binding copies the header and takes its members by position, so the three names must keep
  // the order in which the header declares them.
  const auto [Type, Length, Handle] = Structure.Record.Header;
  PrintHiiMessage(Text::SmbiosStructureType);
  PrintValueName(StructureTypes, Type);
  PrintHiiMessage(Text::SmbiosStructureHeader, Length, uint16_t{Handle});
  // The type and header lines appear at any level. At SHOW_NONE and SHOW_OUTLINE the output ends
  // with them, and from SHOW_NORMAL up the fields follow.
  if (Structure.Level > SHOW_OUTLINE) PrintFields(Structure, RowsOf(Type), Structure.Record.Fields);
}
