// The structures of processors and their caches (DSP0134 3.1.1, 7.5 and 7.8).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Several set bits give one message, for the highest: with 0b1001'0000 the bit width is 8, so bit
// 7 is named and bit 4 is not. Zero prints nothing, so callers can pass a masked value without
// testing it first.
void PrintHighestReservedBit(uint64_t SetBits) {
  if (SetBits) PrintFormatted("Error, reserved BIT %d must be zero\r\n", std::bit_width(SetBits) - 1);
}

// Type 4

constexpr VALUE_TEXT ProcessorTypes[] = {{0x01, "Other"},          {0x02, "Unknown"},       {0x03, "Central Processor"},
                                         {0x04, "Math Processor"}, {0x05, "DSP Processor"}, {0x06, "Video Processor"}};

// The numbers are codes stored in the structure, matched against the whole byte at 0x19, so a new
// socket needs its own code and a row's place in the list carries no meaning.
constexpr VALUE_TEXT ProcessorUpgrades[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Daughter Board"},
    {0x04, "ZIF Socket"},
    {0x05, "Replaceable Piggy Back"},
    {0x06, "None"},
    {0x07, "LIF Socket"},
    {0x08, "Slot 1"},
    {0x09, "Slot 2"},
    {0x0A, "370-pin socket"},
    {0x0B, "Slot A"},
    {0x0C, "Slot M"},
    {0x0D, "Socket 423"},
    {0x0E, "Socket A (Socket 462)"},
    {0x0F, "Socket 478"},
    {0x10, "Socket 754"},
    {0x11, "Socket 940"},
    {0x12, "Socket 939"},
    {0x13, "Socket mPGA604"},
    {0x14, "Socket LGA771"},
    {0x15, "Socket LGA775"},
    {0x16, "Socket S1"},
    {0x17, "Socket AM2"},
    {0x18, "Socket F (1207)"},
    {0x19, "Socket LGA1366"},
    {0x1A, "Socket G34"},
    {0x1B, "Socket AM3"},
    {0x1C, "Socket C32"},
    {0x1D, "Socket LGA1156"},
    {0x1E, "Socket LGA1567"},
    {0x1F, "Socket PGA988A"},
    {0x20, "Socket BGA1288"},
    {0x21, "Socket rPGA988B"},
    {0x22, "Socket BGA1023"},
    {0x23, "Socket BGA1224"},
    {0x24, "Socket LGA1155"},
    {0x25, "Socket LGA1356"},
    {0x26, "Socket LGA2011"},
    {0x27, "Socket FS1"},
    {0x28, "Socket FS2"},
    {0x29, "Socket FM1"},
    {0x2A, "Socket FM2"},
    {0x2B, "Socket LGA2011-3"},
    {0x2C, "Socket LGA1356-3"},
    {0x2D, "Socket LGA1150"},
    {0x2E, "Socket BGA1168"},
    {0x2F, "Socket BGA1234"},
    {0x30, "Socket BGA1364"},
    {0x31, "Socket AM4"},
    {0x32, "Socket LGA1151"},
    {0x33, "Socket BGA1356"},
    {0x34, "Socket BGA1440"},
    {0x35, "Socket BGA1515"},
    {0x36, "Socket LGA3647-1"},
    {0x37, "Socket SP3"},
    {0x38, "Socket SP3r2"},
};

// The numbers here are bit positions, not values, because the row for 0x26 reads this table
// through AsBits. A word of 0x000C has bits 2 and 3 set and so means 64-bit capable and
// multi-core. Bit 0 has no name.
constexpr VALUE_TEXT ProcessorCharacteristics[] = {{1, "Unknown"},
                                                   {2, "64-bit Capable"},
                                                   {3, "Multi-Core"},
                                                   {4, "Hardware Thread"},
                                                   {5, "Execute Protection"},
                                                   {6, "Enhanced Virtualization"},
                                                   {7, "Power/Performance Control"}};

// One row per bit, from bit 0 up without gaps: AsProcessorVoltage takes the size of this table as
// the number of the first reserved bit.
constexpr PHRASE LegacyVoltages[] = {
    IfSet(0, " 5V is supported"),
    IfSet(1, " 3.3V is supported"),
    IfSet(2, " 2.9V is supported"),
};

// Bit 6 and the number in bits 2:0 are independent, so a status byte matches one row of each
// group. 0x41 has bit 6 set and 1 in the low bits: the socket is populated and the CPU enabled.
constexpr PHRASE ProcessorStatus[] = {
    IfSet(6, "CPU Socket Populated"),
    IfClear(6, "CPU Socket Unpopulated Bits"),
    If({2, 0}, 0, "Unknown"),
    If({2, 0}, 1, "CPU Enabled"),
    If({2, 0}, 2, "CPU Disabled by User via BIOS Setup"),
    If({2, 0}, 3, "CPU Disabled By BIOS (POST Error)"),
    If({2, 0}, 4, "CPU is Idle, waiting to be enabled"),
    If({2, 0}, 5, 6, "Reserved"),
    If({2, 0}, 7, "Others"),
};

// The one-byte family field ran out of codes, so 0xFE sends the reader to the word at 0x28. That
// word has no row of its own in ProcessorFields and is shown from here.
void AsProcessorFamily(const FIELD& Field) {
  constexpr uint8_t SeeWideField = 0xFE;
  if (!StartDecoding(Field)) return;
  auto Wide = Word(0x28).In(Field.Structure.Record.Fields);
  // The wide family counts from version 2.6 on, and only if the structure is long enough to hold
  // it. If either condition fails, 0xFE itself goes to the lookup of one-byte names.
  if (Field.Value == SeeWideField && Wide && Field.Structure.Version >= Since(2, 6))
    return ShowWideProcessorFamilyName(*Wide);
  ShowProcessorFamilyName(Field.Value);
}

// Bit 7 decides how the other seven bits read: as a voltage in tenths of a volt when it is set, or
// as one flag per supported voltage when it is clear.
void AsProcessorVoltage(const FIELD& Field) {
  constexpr BIT_RANGE IsMeasured{7}, Decivolts{6, 0};
  if (!StartDecoding(Field)) return;
  // The value 0x8C has bit 7 set and 12 in the bits below, so it prints as (12/10)V, meaning 1.2
  // V. The division is left to the reader, as the result need not be a whole number.
  if (IsMeasured.Of(Field.Value)) {
    PrintFormatted("Processor current voltage = (%d/10)V\r\n", Decivolts.Of(Field.Value));
    return;
  }
  PrintPhrases(LegacyVoltages, Field.Value);
  // Bits 3 to 6 are handed over one at a time, so each set bit gets its own message: 0x28 reports
  // bit 3 and then bit 5. Bit 7 needs no check, since it is known to be clear here.
  for (size_t Bit = std::size(LegacyVoltages); Bit <= Decivolts.High; ++Bit)
    PrintHighestReservedBit(Field.Value & 1 << Bit);
}

void AsProcessorStatus(const FIELD& Field) {
  constexpr uint8_t ReservedBits = 0b1011'1000;
  if (!StartDecoding(Field)) return;
  // The mask covers bits 7, 5, 4 and 3. They are passed together, so one message names the highest
  // of them, and the known bits are still decoded afterwards.
  PrintHighestReservedBit(Field.Value & ReservedBits);
  PrintPhrases(ProcessorStatus, Field.Value);
}

// Offsets count from the start of the structure, whose header fills the first four bytes, which is
// why the rows begin at 0x04. A row with Since belongs to structures of that SMBIOS version or
// later. The counts at 0x23 to 0x25 are single bytes, and the words from 0x2A on give the same
// counts more room.
constexpr FIELD_ROW ProcessorFields[] = {
    {"SocketDesignation", AsString, Byte(0x04)},
    {"Processor Type: ", AsName<ProcessorTypes>, Byte(0x05)},
    {"Processor Family: ", AsProcessorFamily, Byte(0x06)},
    {"ProcessorManufacture", AsString, Byte(0x07)},
    {"ProcessorId", AsDump, Block(0x08, 8)},
    {"ProcessorVersion", AsString, Byte(0x10)},
    {"Processor Information -  Voltage:\r\n", AsProcessorVoltage, Byte(0x11)},
    {"ExternalClock", AsDecimal, Word(0x12)},
    {"MaxSpeed", AsDecimal, Word(0x14)},
    {"CurrentSpeed", AsDecimal, Word(0x16)},
    {"Processor Status:\r\n", AsProcessorStatus, Byte(0x18)},
    {"Processor Upgrade: ", AsName<ProcessorUpgrades>, Byte(0x19)},
    {"L1CacheHandle", AsHex, Word(0x1A)},
    {"L2CacheHandle", AsHex, Word(0x1C)},
    {"L3CacheHandle", AsHex, Word(0x1E)},
    {"SerialNumber", AsString, Byte(0x20), Since(2, 3)},
    {"AssetTag", AsString, Byte(0x21), Since(2, 3)},
    {"PartNumber", AsString, Byte(0x22), Since(2, 3)},
    {"CoreCount", AsDecimal, Byte(0x23), Since(2, 5)},
    {"EnabledCoreCount", AsDecimal, Byte(0x24), Since(2, 5)},
    {"ThreadCount", AsDecimal, Byte(0x25), Since(2, 5)},
    {"Processor Characteristics: ", AsBits<ProcessorCharacteristics>, Word(0x26), Since(2, 5)},
    {"CoreCount2", AsDecimal, Word(0x2A), Since(3, 0)},
    {"EnabledCoreCount2", AsDecimal, Word(0x2C), Since(3, 0)},
    {"ThreadCount2", AsDecimal, Word(0x2E), Since(3, 0)},
};

// Type 7

constexpr PHRASE CacheConfiguration[] = {
    If({9, 8}, 0, "Write Through"), If({9, 8}, 1, "Write Back"), If({9, 8}, 2, "Varies with Memory Address"),
    If({9, 8}, 3, "Unknown"),       IfSet(7, "Enabled "),        IfClear(7, "Disabled"),
    If({6, 5}, 0, "Internal"),      If({6, 5}, 1, "External"),   If({6, 5}, 2, "Reserved"),
    If({6, 5}, 3, "Unknown"),       IfSet(3, "Socketed"),        IfClear(3, "Not Socketed"),
};

// These are bit positions too. They all fit in the low byte, so CacheFields can read one byte at
// 0x0D for the names although the field is a word.
constexpr VALUE_TEXT SramTypes[] = {{0, "Other"},          {1, "Unknown"},     {2, "Non-Burst"},   {3, "Burst"},
                                    {4, "Pipeline Burst"}, {5, "Synchronous"}, {6, "Asynchronous"}};

constexpr VALUE_TEXT CacheErrorCorrections[] = {{0x01, "Other"},  {0x02, "Unknown"},        {0x03, "None"},
                                                {0x04, "Parity"}, {0x05, "Single-bit ECC"}, {0x06, "Multi-bit ECC"}};

constexpr VALUE_TEXT CacheTypes[] = {
    {0x01, "Other"}, {0x02, "Unknown"}, {0x03, "Instruction"}, {0x04, "Data"}, {0x05, "Unified"}};

// The codes do not rise with the number of ways: 0x08 is 16-way, 0x09 is 12-way and 0x0E is
// 20-way. The name has to come from this table and cannot be computed from the code.
constexpr VALUE_TEXT CacheAssociativities[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Direct Mapped"},
    {0x04, "2-way Set-Associative"},
    {0x05, "4-way Set-Associative"},
    {0x06, "Fully Associative"},
    {0x07, "8-way Set-Associative"},
    {0x08, "16-way Set-Associative"},
    {0x09, "12-way Set-Associative"},
    {0x0A, "24-way Set-Associative"},
    {0x0B, "32-way Set-Associative"},
    {0x0C, "48-way Set-Associative"},
    {0x0D, "64-way Set-Associative"},
    {0x0E, "20-way Set-Associative"},
};

// For example, 0x0180 has no reserved bit set and reads as Write Back (1 in bits 9:8), enabled
// (bit 7), internal (0 in bits 6:5), not socketed (bit 3 clear) and level 1.
void AsCacheConfiguration(const FIELD& Field) {
  constexpr uint16_t ReservedBits = 0b1111'1100'0001'0000;
  constexpr BIT_RANGE Level{2, 0};
  if (!StartDecoding(Field)) return;
  PrintHighestReservedBit(Field.Value & ReservedBits);
  PrintPhrases(CacheConfiguration, Field.Value);
  // The level is stored counting from zero, so 2 in the low bits means an L3 cache.
  PrintFormatted("Level %d\r\n", Level.Of(Field.Value) + 1);
}

// The word at 0x0D appears twice, first as a raw number and then as names. Sizes are printed as
// stored, without applying the unit that their top bit selects.
constexpr FIELD_ROW CacheFields[] = {
    {"SocketDesignation", AsString, Byte(0x04)},
    {"Cache Configuration:\r\n", AsCacheConfiguration, Word(0x05)},
    {"MaximumCacheSize", AsHex, Word(0x07)},
    {"InstalledSize", AsHex, Word(0x09)},
    {"SupportedSRAMType", AsHex, Word(0x0B)},
    {"CurrentSRAMType", AsHex, Word(0x0D)},
    {"Cache SRAM Type: ", AsBits<SramTypes>, Byte(0x0D)},
    {"CacheSpeed", AsHex, Byte(0x0F)},
    {"Cache Error Correcting Type: ", AsName<CacheErrorCorrections>, Byte(0x10)},
    {"Cache System Cache Type:", AsName<CacheTypes>, Byte(0x11)},
    {"Cache Associativity:", AsName<CacheAssociativities>, Byte(0x12)},
    {"MaximumCacheSize2", AsHex, Dword(0x13), Since(3, 1)},
    {"InstalledSize2", AsHex, Dword(0x17), Since(3, 1)},
};

}  // namespace

// RowsOf in structure.cpp reads this table, so it stands outside the unnamed namespace. A
// constexpr object has internal linkage by default and needs an extern declaration before this
// point to be seen from there.
constexpr Layouts ProcessorLayouts = {{4, ProcessorFields}, {7, CacheFields}};

}  // namespace Smbios
