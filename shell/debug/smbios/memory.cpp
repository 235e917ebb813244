// The structures of memory: controllers, modules, arrays, devices, errors and addresses (DSP0134 3.1.1, chapter 7).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Type 5

constexpr VALUE_TEXT ErrorDetectingMethods[] = {{0x01, "Other"},        {0x02, "Unknown"},    {0x03, "None"},
                                                {0x04, "8-bit Parity"}, {0x05, "32-bit ECC"}, {0x06, "64-bit ECC"},
                                                {0x07, "128-bit ECC"},  {0x08, "CRC"}};

constexpr VALUE_TEXT ErrorCorrectingCapabilities[] = {{0, "Other"},
                                                      {1, "Unknown"},
                                                      {2, "None"},
                                                      {3, "Single-Bit Error Correcting"},
                                                      {4, "Double-Bit Error Correcting"},
                                                      {5, "Error Scrubbing"}};

constexpr VALUE_TEXT Interleaves[] = {{0x01, "Other"},
                                      {0x02, "Unknown"},
                                      {0x03, "One-Way Interleave"},
                                      {0x04, "Two-Way Interleave"},
                                      {0x05, "Four-Way Interleave"},
                                      {0x06, "Eight-Way Interleave"},
                                      {0x07, "Sixteen-Way Interleave"}};

constexpr VALUE_TEXT MemorySpeeds[] = {{0, "Other"}, {1, "Unknown"}, {2, "70ns"}, {3, "60ns"}, {4, "50ns"}};

constexpr VALUE_TEXT ModuleVoltages[] = {{0, "5V"}, {1, "3.3V"}, {2, "2.9V"}};

constexpr VALUE_TEXT ModuleTypes[] = {
    {0, "Other"}, {1, "Unknown"}, {2, "Standard"}, {3, "Fast Page Mode"}, {4, "EDO"},    {5, "Parity"},
    {6, "ECC"},   {7, "SIMM"},    {8, "DIMM"},     {9, "Burst EDO"},      {10, "SDRAM"},
};

constexpr PLACE SlotCount = Byte(0x0E);

void DecodeErrorCorrectCapability(const FIELD& Field) {
  DecodeBits(Field, "Memory Controller Error Correct Capability:\r\n", ErrorCorrectingCapabilities);
}

void DecodeInterleaveSupport(const FIELD& Field) {
  DecodeName(Field, "Memory Controller Interleave Support:", Interleaves);
}

void DecodeMemoryModuleType(const FIELD& Field) { DecodeBits(Field, "Memory Module Memory Type: ", ModuleTypes); }

void AsLargestModule(const FIELD& Field) {
  uint64_t Megabytes = uint64_t{1} << Field.Value;
  PrintFormatted("%a%d MB\r\n", Field.Label, Megabytes);
  auto Slots = SlotCount.In(Field.Structure.Record.Fields);
  if (!Slots || Field.Structure.Level < SHOW_DETAIL) return;
  PrintFormatted("The maximum amount of memory supported by this controller: %d * %d = %d MB\r\n", Megabytes, *Slots,
                 Megabytes * *Slots);
}

void AsModuleHandles(const FIELD& Field) {
  static constexpr FIELD_ROW Handle[] = {{"Handle%d: 0x%04x\r\n", AsNumberedPattern, Word(0)}};
  static constexpr FIELD_ROW BehindHandles[] = {{"", DecodeErrorCorrectCapability, Byte(0)}};
  AsPattern(Field);
  if (Field.Value > 0 && Field.Structure.Level >= SHOW_DETAIL) {
    PrintFormatted("Handles' List controlled by this controller:\r\n");
    PrintEntries(Field, Handle, sizeof(uint16_t), Field.Value);
  }
  size_t ListSize = Field.Value * sizeof(uint16_t);
  if (ListSize < Field.Behind.size()) PrintFields(Field.Structure, BehindHandles, Field.Behind.subspan(ListSize));
}

constexpr FIELD_ROW ControllerFields[] = {
    {"Memory Controller Error DetectMethod:", AsName<ErrorDetectingMethods>, Byte(0x04)},
    {"", DecodeErrorCorrectCapability, Byte(0x05)},
    {"Support ", DecodeInterleaveSupport, Byte(0x06)},
    {"Current ", DecodeInterleaveSupport, Byte(0x07)},
    {"The size of the largest memory module supported (per slot): ", AsLargestModule, Byte(0x08).Bits(5, 0)},
    {"Memory Controller Memory Speed:", AsBits<MemorySpeeds>, Word(0x09)},
    {"", DecodeMemoryModuleType, Word(0x0B)},
    {"The required voltages for each memory module sockets:", AsBits<ModuleVoltages>, Byte(0x0D)},
    {"AssociatedMemorySlotNum", AsDecimal, SlotCount},
    {"There are %d Handles controlled by this controller\r\n", AsModuleHandles, SlotCount},
};

// Type 6

constexpr VALUE_TEXT ModuleErrors[] = {{0, "Uncorrectable errors received"},
                                       {1, "Correctable errors received"},
                                       {2, "Error Status obtained from the event log"}};

constexpr BIT_RANGE ModuleSizeExponent{6, 0};
constexpr uint8_t LargestModuleExponent = 124;

constexpr PHRASE ModuleSize[] = {
    If(ModuleSizeExponent, 125, " Memory Size Not determinable (Installed Size only)"),
    If(ModuleSizeExponent, 126, " Module is installed, but no memory has been enabled"),
    If(ModuleSizeExponent, 127, " Not installed"),
    IfSet(7, "The memory module has a Double-bank connection"),
    IfClear(7, "The memory module has a Single-bank connection"),
};

void DecodeMemoryModuleSize(const FIELD& Field) {
  if (!StartDecoding(Field, "Memory Size:")) return;
  if (size_t Exponent = ModuleSizeExponent.Of(Field.Value); Exponent <= LargestModuleExponent)
    PrintFormatted(" Memory Size: %d MB\r\n", 1u << Exponent % 32);
  PrintPhrases(ModuleSize, Field.Value);
}

void AsBankConnections(const FIELD& Field) {
  constexpr uint8_t NoBank = 0xF;
  if (!StartDecoding(Field)) return;
  uint8_t First = BIT_RANGE{7, 4}.Of(Field.Value);
  uint8_t Second = BIT_RANGE{3, 0}.Of(Field.Value);
  if (Second == NoBank) {
    PrintFormatted("Bank %d(RAS# %d)\r\n", First, First);
  } else {
    PrintFormatted("Banks %d & %d(RAS# %d & %d)\r\n", First, Second, First, Second);
  }
}

constexpr FIELD_ROW ModuleFields[] = {
    {"SocketDesignation", AsString, Byte(0x04)},
    {"Bank Connections:", AsBankConnections, Byte(0x05)},
    {"CurrentSpeed", AsDecimal, Byte(0x06)},
    {"", DecodeMemoryModuleType, Word(0x07)},
    {"Installed ", DecodeMemoryModuleSize, Byte(0x09)},
    {"Enabled ", DecodeMemoryModuleSize, Byte(0x0A)},
    {"Memory Module Error Status: ", AsBits<ModuleErrors>, Byte(0x0B)},
};

// Type 16

constexpr VALUE_TEXT ArrayLocations[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "System board or motherboard"},
    {0x04, "ISA add-on card"},
    {0x05, "EISA add-on card"},
    {0x06, "PCI add-on card"},
    {0x07, "MCA add-on card"},
    {0x08, "PCMCIA add-on card"},
    {0x09, "Proprietary add-on card"},
    {0x0A, "NuBus"},
    {0xA0, "PC-98/C20 add-on card"},
    {0xA1, "PC-98/C24 add-on card"},
    {0xA2, "PC-98/E add-on card"},
    {0xA3, "PC-98/Local bus add-on card"},
};

constexpr VALUE_TEXT ArrayUses[] = {{0x01, "Other"},        {0x02, "Unknown"},      {0x03, "System memory"},
                                    {0x04, "Video memory"}, {0x05, "Flash memory"}, {0x06, "Non-volatile RAM"},
                                    {0x07, "Cache memory"}};

constexpr VALUE_TEXT ArrayErrorCorrections[] = {{0x01, "Other"},  {0x02, "Unknown"},        {0x03, "None"},
                                                {0x04, "Parity"}, {0x05, "Single-bit ECC"}, {0x06, "Multi-bit ECC"},
                                                {0x07, "CRC"}};

constexpr FIELD_ROW ArrayFields[] = {
    {"Physical Memory Array Location: ", AsName<ArrayLocations>, Byte(0x04)},
    {"Physical Memory Array Use: ", AsName<ArrayUses>, Byte(0x05)},
    {"Physical Memory Array Error Correction Types: ", AsName<ArrayErrorCorrections>, Byte(0x06)},
    {"MaximumCapacity", AsHex, Dword(0x07)},
    {"MemoryErrorInformationHandle", AsHex, Word(0x0B)},
    {"NumberOfMemoryDevices", AsHex, Word(0x0D)},
    {"ExtendedMaximumCapacity", AsHex, Qword(0x0F), Since(2, 7)},
};

// Type 17

constexpr VALUE_TEXT FormFactors[] = {
    {0x01, "Other"},  {0x02, "Unknown"}, {0x03, "SIMM"},         {0x04, "SIP"},
    {0x05, "Chip"},   {0x06, "DIP"},     {0x07, "ZIP"},          {0x08, "Proprietary Card"},
    {0x09, "DIMM"},   {0x0A, "TSOP"},    {0x0B, "Row of chips"}, {0x0C, "RIMM"},
    {0x0D, "SODIMM"}, {0x0E, "SRIMM"},   {0x0F, "FB-DIMM"},
};

constexpr VALUE_TEXT DeviceTypes[] = {
    {0x01, "Other"},  {0x02, "Unknown"},      {0x03, "DRAM"},   {0x04, "EDRAM"},  {0x05, "VRAM"},   {0x06, "SRAM"},
    {0x07, "RAM"},    {0x08, "ROM"},          {0x09, "FLASH"},  {0x0A, "EEPROM"}, {0x0B, "FEPROM"}, {0x0C, "EPROM"},
    {0x0D, "CDRAM"},  {0x0E, "3DRAM"},        {0x0F, "SDRAM"},  {0x10, "SGRAM"},  {0x11, "RDRAM"},  {0x12, "DDR"},
    {0x13, "DDR2"},   {0x14, "DDR2 FB-DIMM"}, {0x18, "DDR3"},   {0x19, "FBD2"},   {0x1A, "DDR4"},   {0x1B, "LPDDR"},
    {0x1C, "LPDDR2"}, {0x1D, "LPDDR3"},       {0x1E, "LPDDR4"},
};

constexpr VALUE_TEXT DeviceTypeDetails[] = {
    {1, "Other"},
    {2, "Unknown"},
    {3, "Fast-paged"},
    {4, "Static column"},
    {5, "Pseudo-static"},
    {6, "RAMBUS"},
    {7, "Synchronous"},
    {8, "CMOS"},
    {9, "EDO"},
    {10, "Window DRAM"},
    {11, "Cache DRAM"},
    {12, "Non-volatile"},
    {13, "Registered (Buffered)"},
    {14, "Unbuffered (Unregistered)"},
};

constexpr FIELD_ROW DeviceFields[] = {
    {"MemoryArrayHandle", AsHex, Word(0x04)},
    {"MemoryErrorInformationHandle", AsHex, Word(0x06)},
    {"TotalWidth", AsDecimal, Word(0x08)},
    {"DataWidth", AsDecimal, Word(0x0A)},
    {"Size", AsDecimal, Word(0x0C)},
    {"Memory Device - Form Factor: ", AsName<FormFactors>, Byte(0x0E)},
    {"DeviceSet", AsHex, Byte(0x0F)},
    {"DeviceLocator", AsString, Byte(0x10)},
    {"BankLocator", AsString, Byte(0x11)},
    {"Memory Device - Type: ", AsName<DeviceTypes>, Byte(0x12)},
    {"Memory Device - Type Detail: ", AsBits<DeviceTypeDetails>, Word(0x13)},
    {"Speed", AsHex, Word(0x15)},
    {"Manufacturer", AsString, Byte(0x17)},
    {"SerialNumber", AsString, Byte(0x18)},
    {"AssetTag", AsString, Byte(0x19)},
    {"PartNumber", AsString, Byte(0x1A)},
    {"Attributes", AsHex, Byte(0x1B), Since(2, 6)},
    {"ExtendedSize", AsDecimal, Dword(0x1C), Since(2, 7)},
    {"ConfiguredMemoryClockSpeed", AsDecimal, Word(0x20), Since(2, 7)},
    {"MinimumVoltage", AsDecimal, Word(0x22), Since(2, 8)},
    {"MaximumVoltage", AsDecimal, Word(0x24), Since(2, 8)},
    {"ConfiguredVoltage", AsDecimal, Word(0x26), Since(2, 8)},
};

// Types 18 and 33

constexpr VALUE_TEXT ErrorTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "OK"},
    {0x04, "Bad read"},
    {0x05, "Parity error"},
    {0x06, "Single-bit error"},
    {0x07, "Double-bit error"},
    {0x08, "Multi-bit error"},
    {0x09, "Nibble error"},
    {0x0A, "Checksum error"},
    {0x0B, "CRC error"},
    {0x0C, "Corrected single-bit error"},
    {0x0D, "Corrected error"},
    {0x0E, "Uncorrectable error"},
};

constexpr VALUE_TEXT ErrorGranularities[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Device level"}, {0x04, "Memory partition level"}};

constexpr VALUE_TEXT ErrorOperations[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Read"}, {0x04, "Write"}, {0x05, "Partial write"}};

void DecodeMemoryErrorType(const FIELD& Field) {
  DecodeName(Field, "32-bit Memory Error Information - Type: ", ErrorTypes);
}

void DecodeMemoryErrorGranularity(const FIELD& Field) {
  DecodeName(Field, "Memory Error - Error granularity: ", ErrorGranularities);
}

void DecodeMemoryErrorOperation(const FIELD& Field) {
  DecodeName(Field, "Memory Error - Error Operation: ", ErrorOperations);
}

constexpr FIELD_ROW Error32Fields[] = {
    {"", DecodeMemoryErrorType, Byte(0x04)},         {"", DecodeMemoryErrorGranularity, Byte(0x05)},
    {"", DecodeMemoryErrorOperation, Byte(0x06)},    {"VendorSyndrome", AsHex, Dword(0x07)},
    {"MemoryArrayErrorAddress", AsHex, Dword(0x0B)}, {"DeviceErrorAddress", AsHex, Dword(0x0F)},
    {"ErrorResolution", AsHex, Dword(0x13)},
};

constexpr FIELD_ROW Error64Fields[] = {
    {"", DecodeMemoryErrorType, Byte(0x04)},         {"", DecodeMemoryErrorGranularity, Byte(0x05)},
    {"", DecodeMemoryErrorOperation, Byte(0x06)},    {"VendorSyndrome", AsHex, Dword(0x07)},
    {"MemoryArrayErrorAddress", AsHex, Qword(0x0B)}, {"DeviceErrorAddress", AsHex, Qword(0x13)},
    {"ErrorResolution", AsHex, Dword(0x1B)},
};

// Types 19 and 20

constexpr FIELD_ROW ArrayAddressFields[] = {
    {"StartingAddress", AsHex, Dword(0x04)},
    {"EndingAddress", AsHex, Dword(0x08)},
    {"MemoryArrayHandle", AsHex, Word(0x0C)},
    {"PartitionWidth", AsHex, Byte(0x0E)},
    {"ExtendedStartingAddress", AsHex, Qword(0x0F), Since(2, 7)},
    {"ExtendedEndingAddress", AsHex, Qword(0x17), Since(2, 7)},
};

constexpr FIELD_ROW DeviceAddressFields[] = {
    {"StartingAddress", AsHex, Dword(0x04)},
    {"EndingAddress", AsHex, Dword(0x08)},
    {"MemoryDeviceHandle", AsHex, Word(0x0C)},
    {"MemoryArrayMappedAddressHandle", AsHex, Word(0x0E)},
    {"PartitionRowPosition", AsHex, Byte(0x10)},
    {"InterleavePosition", AsHex, Byte(0x11)},
    {"InterleavedDataDepth", AsHex, Byte(0x12)},
    {"ExtendedStartingAddress", AsHex, Qword(0x13), Since(2, 7)},
    {"ExtendedEndingAddress", AsHex, Qword(0x1B), Since(2, 7)},
};

// Type 37

constexpr VALUE_TEXT ChannelTypes[] = {{0x01, "Other"}, {0x02, "Unknown"}, {0x03, "RamBus"}, {0x04, "SyncLink"}};

void AsChannelDevices(const FIELD& Field) {
  static constexpr FIELD_ROW Device[] = {
      {"Memory Device %d:\r\n", AsNumberedPattern, Nowhere},
      {"Device Load: 0x%02x,", AsPattern, Byte(0)},
      {"Device Handle: 0x%04x\r\n", AsPattern, Word(1)},
  };
  AsHex(Field);
  PrintEntries(Field, Device, 3, Field.Value);
}

constexpr FIELD_ROW ChannelFields[] = {
    {"Memory Channel Type:", AsName<ChannelTypes>, Byte(0x04)},
    {"MaximumChannelLoad", AsHex, Byte(0x05)},
    {"MemoryDeviceCount", AsChannelDevices, Byte(0x06)},
};

}  // namespace

constexpr Layouts MemoryLayouts = {
    {5, ControllerFields},    {6, ModuleFields},         {16, ArrayFields},   {17, DeviceFields},  {18, Error32Fields},
    {19, ArrayAddressFields}, {20, DeviceAddressFields}, {33, Error64Fields}, {37, ChannelFields},
};

}  // namespace Smbios
