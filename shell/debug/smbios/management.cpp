// The structures of a machine's supervision: reset, security, remote access and management devices (DSP0134 3.1.1,
// chapter 7).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Type 23

constexpr PHRASE ResetCapabilities[] = {
    IfAnySet({7, 6}, "Bits 7:6 are reserved bits, must be zero"),
    IfSet(5, "System contains a watchdog timer"),
    IfClear(5, "System does not contain a watchdog timer"),
    Lead("Boot Option on Limit: "),
    If({4, 3}, 0, "Reserved"),
    If({4, 3}, 1, "Operating system"),
    If({4, 3}, 2, "System utilities"),
    If({4, 3}, 3, "Do not reboot Bits"),
    Lead("Boot Option :"),
    If({2, 1}, 0, "Reserved"),
    If({2, 1}, 1, "Operating system"),
    If({2, 1}, 2, "System utilities"),
    If({2, 1}, 3, "Do not reboot"),
    IfSet(0, "The system reset is enabled by the user"),
    IfClear(0, "The system reset is disabled by the user"),
};

constexpr FIELD_ROW ResetFields[] = {
    {"System Reset Capabilities: \r\n", AsPhrases<ResetCapabilities>, Byte(0x04)},
    {"ResetCount", AsHex, Word(0x05)},
    {"ResetLimit", AsHex, Word(0x07)},
    {"TimerInterval", AsHex, Word(0x09)},
    {"Timeout", AsHex, Word(0x0B)},
};

// Type 24

void AsSecurityState(const FIELD& Field) {
  static constexpr const char* States[] = {"Disabled", "Enabled", "Not Implemented", "Unknown"};
  PrintFormatted("%a%a\r\n", Field.Label, States[Field.Value]);
}

void AsSecuritySettings(const FIELD& Field) {
  static constexpr FIELD_ROW Settings[] = {
      {"Power-on Password Status: ", AsSecurityState, Byte(0).Bits(7, 6)},
      {"Keyboard Password Status: ", AsSecurityState, Byte(0).Bits(5, 4)},
      {"Administrator Password Status: ", AsSecurityState, Byte(0).Bits(3, 2)},
      {"Front Panel Reset Status: ", AsSecurityState, Byte(0).Bits(1, 0)},
  };
  if (StartDecoding(Field)) PrintFields(Field.Structure, Settings, Field.Content);
}

constexpr FIELD_ROW SecurityFields[] = {{"Hardware Security Settings: \r\n", AsSecuritySettings, Byte(0x04)}};

// Type 30

constexpr PHRASE Connections[] = {
    IfAnySet({7, 2}, "Bits 7:2 are reserved bits, must be zero"),
    IfSet(1, "Outbound Connection Enabled"),
    IfClear(1, "Outbound Connection Disabled"),
    IfSet(0, "Inbound Connection Enabled"),
    IfClear(0, "Inbound Connection Disabled"),
};

constexpr FIELD_ROW RemoteAccessFields[] = {
    {"ManufacturerName", AsString, Byte(0x04)},
    {"Connections: \r\n", AsPhrases<Connections>, Byte(0x05)},
};

// Types 34 to 36

constexpr VALUE_TEXT DeviceTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "National Semiconductor LM75"},
    {0x04, "National Semiconductor LM78"},
    {0x05, "National Semiconductor LM79"},
    {0x06, "National Semiconductor LM80"},
    {0x07, "National Semiconductor LM81"},
    {0x08, "Analog Devices ADM9240"},
    {0x09, "Dallas Semiconductor DS1780"},
    {0x0A, "Maxim 1617"},
    {0x0B, "Genesys GL518SM"},
    {0x0C, "Winbond W83781D"},
    {0x0D, "Holtek HT82H791"},
};

constexpr VALUE_TEXT AddressTypes[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "I/O Port"}, {0x04, "Memory"}, {0x05, "SM Bus"}};

constexpr FIELD_ROW DeviceFields[] = {
    {"Description", AsString, Byte(0x04)},
    {"Management Device Type:", AsName<DeviceTypes>, Byte(0x05)},
    {"Address", AsHex, Dword(0x06)},
    {"Management Device - Address Type:", AsName<AddressTypes>, Byte(0x0A)},
};

constexpr FIELD_ROW ComponentFields[] = {
    {"Description", AsString, Byte(0x04)},
    {"ManagementDeviceHandle", AsHex, Word(0x05)},
    {"ComponentHandle", AsHex, Word(0x07)},
    {"ThresholdHandle", AsHex, Word(0x09)},
};

constexpr FIELD_ROW ThresholdFields[] = {
    {"LowerThresholdNonCritical", AsHex, Word(0x04)},    {"UpperThresholdNonCritical", AsHex, Word(0x06)},
    {"LowerThresholdCritical", AsHex, Word(0x08)},       {"UpperThresholdCritical", AsHex, Word(0x0A)},
    {"LowerThresholdNonRecoverable", AsHex, Word(0x0C)}, {"UpperThresholdNonRecoverable", AsHex, Word(0x0E)},
};

// Types 38 and 42

constexpr VALUE_TEXT BmcInterfaces[] = {{0, "Unknown"},
                                        {1, "KCS: Keyboard Controller Style"},
                                        {2, "SMIC: Server Management Interface Chip"},
                                        {3, "BT: Block Transfer"},
                                        {4, 255, "Reserved for future assignment by this specification"}};

constexpr VALUE_TEXT HostInterfaces[] = {
    {0, 63, "MCTP Host Interface"}, {64, "Network Host Interface"}, {240, "OEM defined"}};

constexpr FIELD_ROW IpmiFields[] = {
    {"BMC Interface Type:", AsName<BmcInterfaces>, Byte(0x04)},
    {"IPMISpecificationRevision", AsHex, Byte(0x05)},
    {"I2CSlaveAddress", AsHex, Byte(0x06)},
    {"NVStorageDeviceAddress", AsHex, Byte(0x07)},
    {"BaseAddress", AsHex, Qword(0x08)},
};

constexpr FIELD_ROW HostInterfaceFields[] = {{"MC Host Interface Type:", AsName<HostInterfaces>, Byte(0x04)}};

}  // namespace

constexpr Layouts ManagementLayouts = {
    {23, ResetFields},     {24, SecurityFields},  {30, RemoteAccessFields}, {34, DeviceFields},
    {35, ComponentFields}, {36, ThresholdFields}, {38, IpmiFields},         {42, HostInterfaceFields},
};

}  // namespace Smbios
