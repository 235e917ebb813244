// The structures of batteries, power supplies, probes and cooling (DSP0134 3.1.1, chapter 7).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Type 22

constexpr VALUE_TEXT BatteryChemistries[] = {{0x01, "Other"},
                                             {0x02, "Unknown"},
                                             {0x03, "Lead Acid"},
                                             {0x04, "Nickel Cadmium"},
                                             {0x05, "Nickel metal hydride"},
                                             {0x06, "Lithium-ion"},
                                             {0x07, "Zinc air"},
                                             {0x08, "Lithium Polymer"}};

void AsBatteryDate(const FIELD& Field) {
  constexpr BIT_RANGE Day{4, 0}, Month{8, 5}, Years{15, 9};
  constexpr size_t FirstYear = 1980;
  if (StartDecoding(Field))
    PrintFormatted("%02d/%02d/%4d\r\n", Day.Of(Field.Value), Month.Of(Field.Value), FirstYear + Years.Of(Field.Value));
}

constexpr FIELD_ROW BatteryFields[] = {
    {"Location", AsString, Byte(0x04)},
    {"Manufacturer", AsString, Byte(0x05)},
    {"ManufactureDate", AsString, Byte(0x06)},
    {"SerialNumber", AsString, Byte(0x07)},
    {"DeviceName", AsString, Byte(0x08)},
    {"Portable Battery - Device Chemistry:", AsName<BatteryChemistries>, Byte(0x09)},
    {"DeviceCapacity", AsHex, Word(0x0A)},
    {"DesignVoltage", AsHex, Word(0x0C)},
    {"SBDSVersionNumber", AsString, Byte(0x0E)},
    {"MaximumErrorInBatteryData", AsHex, Byte(0x0F)},
    {"SBDSSerialNumber", AsHex, Word(0x10)},
    {"SBDS Manufacture Date: ", AsBatteryDate, Word(0x12)},
    {"SBDSDeviceChemistry", AsString, Byte(0x14)},
    {"DesignCapacityMultiplier", AsHex, Byte(0x15)},
    {"OEMSpecific", AsHex, Dword(0x16)},
};

// Type 25

constexpr FIELD_ROW PowerControlFields[] = {
    {"NextScheduledPowerOnMonth", AsHex, Byte(0x04)},  {"NextScheduledPowerOnDayOfMonth", AsHex, Byte(0x05)},
    {"NextScheduledPowerOnHour", AsHex, Byte(0x06)},   {"NextScheduledPowerOnMinute", AsHex, Byte(0x07)},
    {"NextScheduledPowerOnSecond", AsHex, Byte(0x08)},
};

// Types 26 to 29

constexpr VALUE_TEXT ProbeStates[] = {{0x01, "Other"},        {0x02, "Unknown"},  {0x03, "OK"},
                                      {0x04, "Non-critical"}, {0x05, "Critical"}, {0x06, "Non-recoverable"}};

constexpr VALUE_TEXT ProbeLocations[] = {
    {0x01, "Other"},       {0x02, "Unknown"},        {0x03, "Processor"},
    {0x04, "Disk"},        {0x05, "Peripheral Bay"}, {0x06, "System Management Module"},
    {0x07, "Motherboard"}, {0x08, "Memory Module"},  {0x09, "Processor Module"},
    {0x0A, "Power Unit"},  {0x0B, "Add-in Card"},
};

constexpr VALUE_TEXT CoolingTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Fan"},
    {0x04, "Centrifugal Blower"},
    {0x05, "Chip Fan"},
    {0x06, "Cabinet Fan"},
    {0x07, "Power Supply Fan"},
    {0x08, "Heat Pipe"},
    {0x09, "Integrated Refrigeration"},
    {0x10, "Active Cooling"},
    {0x11, "Passive Cooling"},
};

constexpr PLACE ProbeState = Byte(0x05).Bits(7, 5);
constexpr PLACE ProbeLocation = Byte(0x05).Bits(4, 0);

constexpr FIELD_ROW ProbeValues[] = {
    {"MaximumValue", AsHex, Word(0x06)}, {"MinimumValue", AsHex, Word(0x08)}, {"Resolution", AsHex, Word(0x0A)},
    {"Tolerance", AsHex, Word(0x0C)},    {"Accuracy", AsHex, Word(0x0E)},     {"OEMDefined", AsHex, Dword(0x10)},
    {"NominalValue", AsHex, Word(0x14)},
};

void AsProbeValues(const FIELD& Field) { PrintFields(Field.Structure, ProbeValues, Field.Structure.Record.Fields); }

constexpr FIELD_ROW VoltageProbeFields[] = {
    {"Description", AsString, Byte(0x04)},
    {"Voltage Probe - Location:", AsName<ProbeLocations>, ProbeLocation},
    {"Voltage Probe - Status:", AsName<ProbeStates>, ProbeState},
    {"", AsProbeValues, Nowhere},
};

constexpr FIELD_ROW CoolingFields[] = {
    {"TemperatureProbeHandle", AsHex, Word(0x04)},
    {"Cooling Device - Status: ", AsName<ProbeStates>, Byte(0x06).Bits(7, 5)},
    {"Cooling Device - Type: ", AsName<CoolingTypes>, Byte(0x06).Bits(4, 0)},
    {"CoolingUnitGroup", AsHex, Byte(0x07)},
    {"OEMDefined", AsHex, Dword(0x08)},
    {"NominalSpeed", AsHex, Word(0x0C)},
    {"Description", AsString, Byte(0x0E), Since(2, 7)},
};

constexpr FIELD_ROW TemperatureProbeFields[] = {
    {"Description", AsString, Byte(0x04)},
    {"Temperature Probe - Status:", AsName<ProbeStates>, ProbeState},
    {"Voltage Probe - Location:", AsName<ProbeLocations>, ProbeLocation},
    {"", AsProbeValues, Nowhere},
};

constexpr FIELD_ROW CurrentProbeFields[] = {
    {"Description", AsString, Byte(0x04)},
    {"Electrical Current Probe - Status:", AsName<ProbeStates>, ProbeState},
    {"Electrical Current Probe - Location:", AsName<ProbeLocations>, ProbeLocation},
    {"", AsProbeValues, Nowhere},
};

// Type 39

constexpr BIT_RANGE SupplyType{12, 10}, SupplyState{9, 7}, RangeSwitching{6, 3};

constexpr PHRASE SupplyCharacteristics[] = {
    IfAnySet({15, 14}, "Bits 15:14 are reserved bits, must be zero"),
    Lead("Type - "),
    If(SupplyType, 0, " Reserved "),
    If(SupplyType, 1, " Other"),
    If(SupplyType, 2, "Unknown"),
    If(SupplyType, 3, " Linear"),
    If(SupplyType, 4, " Switching"),
    If(SupplyType, 5, " Battery"),
    If(SupplyType, 6, " UPS"),
    If(SupplyType, 7, " Converter"),
    Lead(" Status - "),
    If(SupplyState, 0, " Undefined "),
    If(SupplyState, 1, " Other"),
    If(SupplyState, 2, "Unknown"),
    If(SupplyState, 3, " OK"),
    If(SupplyState, 4, " Non-critical"),
    If(SupplyState, 5, " Critical, power supply has failed and has been taken off-line"),
    If(SupplyState, 6, 7, " Undefined "),
    Lead("Input Voltage Range Switching - "),
    If(RangeSwitching, 0, " Reserved  "),
    If(RangeSwitching, 1, " Other"),
    If(RangeSwitching, 2, "Unknown"),
    If(RangeSwitching, 3, " Manual"),
    If(RangeSwitching, 4, " Auto-switch"),
    If(RangeSwitching, 5, " Wide range"),
    If(RangeSwitching, 6, " Not applicable"),
    If(RangeSwitching, 7, 15, " Reserved  "),
    IfSet(2, "Power supply is unplugged from the wall"),
    IfClear(2, "Power supply is plugged from the wall"),
    IfSet(1, "Power supply is present"),
    IfClear(1, "Power supply is not present"),
    IfSet(0, "Power supply is hot replaceable"),
    IfClear(0, "Power supply is not hot replaceable"),
};

constexpr FIELD_ROW SupplyFields[] = {
    {"PowerUnitGroup", AsHex, Byte(0x04)},
    {"Location", AsString, Byte(0x05)},
    {"DeviceName", AsString, Byte(0x06)},
    {"Manufacturer", AsString, Byte(0x07)},
    {"SerialNumber", AsString, Byte(0x08)},
    {"AssetTagNumber", AsString, Byte(0x09)},
    {"ModelPartNumber", AsString, Byte(0x0A)},
    {"RevisionLevel", AsString, Byte(0x0B)},
    {"MaxPowerCapacity", AsHex, Word(0x0C)},
    {"Power Supply Characteristics: \r\n", AsPhrases<SupplyCharacteristics>, Word(0x0E)},
    {"InputVoltageProbeHandle", AsHex, Word(0x10)},
    {"CoolingDeviceHandle", AsHex, Word(0x12)},
    {"InputCurrentProbeHandle", AsHex, Word(0x14)},
};

}  // namespace

constexpr Layouts PowerLayouts = {
    {22, BatteryFields},          {25, PowerControlFields}, {26, VoltageProbeFields}, {27, CoolingFields},
    {28, TemperatureProbeFields}, {29, CurrentProbeFields}, {39, SupplyFields},
};

}  // namespace Smbios
