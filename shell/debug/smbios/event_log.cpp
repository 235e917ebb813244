// The structure that describes the system event log, and the log itself where it lies in memory (DSP0134 3.1.1, 7.16).
#include <algorithm>

#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

constexpr VALUE_TEXT EventTypes[] = {
    {0x00, "Reserved"},
    {0x01, "Single-bit ECC memory error"},
    {0x02, "Multi-bit ECC memory error"},
    {0x03, "Parity memory error"},
    {0x04, "Bus time-out"},
    {0x05, "I/O Channel Check"},
    {0x06, "Software NMI"},
    {0x07, "POST Memory Resize"},
    {0x08, "POST Error"},
    {0x09, "PCI Parity Error"},
    {0x0A, "PCI System Error"},
    {0x0B, "CPU Failure"},
    {0x0C, "EISA FailSafe Timer time-out"},
    {0x0D, "Correctable memory log disabled"},
    {0x0E, "Logging disabled for a specific Event Type"},
    {0x0F, "Reserved"},
    {0x10, "System Limit Exceeded"},
    {0x11, "Asynchronous hardware timer expired and issued a system reset"},
    {0x12, "System configuration information"},
    {0x13, "Hard-disk information"},
    {0x14, "System reconfigured"},
    {0x15, "Uncorrectable CPU-complex error"},
    {0x16, "Log Area Reset/Cleared"},
    {0x17, "System boot"},
    {0x18, 0x7F, "Unused by SMBIOS specification"},
    {0x80, 0xFE, "System and OEM specified"},
    {0xFF, "End-of-log"},
};

constexpr VALUE_TEXT DataFormats[] = {
    {0, "None"},
    {1, "Handle"},
    {2, "Multiple-Event"},
    {3, "Multiple-Event Handle"},
    {4, "POST Results Bitmap"},
    {5, "System Management Type"},
    {6, "Multiple-Event System Management Type"},
    {7, 127, "Unused"},
    {128, 255, "OEM assigned"},
};

constexpr VALUE_TEXT PostResults1[] = {
    {0, "Channel 2 Timer error"},
    {1, "Master PIC (8259 #1) error"},
    {2, "Slave PIC (8259 #2) error"},
    {3, "CMOS Battery Failure"},
    {4, "CMOS System Options Not Set"},
    {5, "CMOS Checksum Error"},
    {6, "CMOS Configuration Error"},
    {7, "Mouse and Keyboard Swapped"},
    {8, "Keyboard Locked"},
    {9, "Keyboard Not Functional"},
    {10, "Keyboard Controller Not Functional"},
    {11, "CMOS Memory Size Different"},
    {12, "Memory Decreased in Size"},
    {13, "Cache Memory Error"},
    {14, "Floppy Drive 0 Error"},
    {15, "Floppy Drive 1 Error"},
    {16, "Floppy Controller Failure"},
    {17, "Number of ATA Drives Reduced Error"},
    {18, "CMOS Time Not Set"},
    {19, "DDC Monitor Configuration Change"},
    {20, 23, "Reserved, set to 0"},
    {24, "Second DWORD has valid data"},
    {25, 27, "Reserved, set to 0"},
    {28, 31, "Normally 0; available for OEM assignment"},
};

constexpr VALUE_TEXT PostResults2[] = {
    {0, 6, "Normally 0; available for OEM assignment"},
    {7, "PCI Memory Conflict"},
    {8, "PCI I/O Conflict"},
    {9, "PCI IRQ Conflict"},
    {10, "PNP Memory Conflict"},
    {11, "PNP 32 bit Memory Conflict"},
    {12, "PNP I/O Conflict"},
    {13, "PNP IRQ Conflict"},
    {14, "PNP DMA Conflict"},
    {15, "Bad PNP Serial ID Checksum"},
    {16, "Bad PNP Resource Data Checksum"},
    {17, "Static Resource Conflict"},
    {18, "NVRAM Checksum Error, NVRAM Cleared"},
    {19, "System Board Device Resource Conflict"},
    {20, "Primary Output Device Not Found"},
    {21, "Primary Input Device Not Found"},
    {22, "Primary Boot Device Not Found"},
    {23, "NVRAM Cleared By Jumper"},
    {24, "NVRAM Data Invalid, NVRAM Cleared"},
    {25, "FDC Resource Conflict"},
    {26, "Primary ATA Controller Resource Conflict"},
    {27, "Secondary ATA Controller Resource Conflict"},
    {28, "Parallel Port Resource Conflict"},
    {29, "Serial Port 1 Resource Conflict"},
    {30, "Serial Port 2 Resource Conflict"},
    {31, "Audio Resource Conflict"},
};

constexpr VALUE_TEXT SystemManagementTypes[] = {
    {1, "+2.5V Out of range, #2 "},
    {2, "+3.3V Out of range "},
    {3, "+5V Out of range "},
    {4, "-5V Out of range "},
    {5, "+12V Out of range "},
    {6, "-12V Out of range "},
    {7, 15, "Reserved for future out-of-range voltage levels "},
    {16, "System board temperature out of range "},
    {17, "Processor #1 temperature out of range "},
    {18, "Processor #2 temperature out of range "},
    {19, "Processor #3 temperature out of range "},
    {20, "Processor #4 temperature out of range "},
    {21, 31, "Reserved for future out-of-range temperatures "},
    {32, 39, "Fan n (n = 0 to 7) Out of range "},
    {40, 47, "Reserved for future assignment via this specification "},
    {48, "Chassis secure switch activated "},
};

void DecodeEventLogDataFormat(const FIELD& Field) {
  DecodeName(Field, "Event Log Variable Data Format Types: ", DataFormats);
}

// The variable data of a record

void DecodeSystemManagementType(const FIELD& Field) {
  constexpr BIT_RANGE IsOemAssigned{31}, Group{31, 16};
  constexpr size_t ProbeGroup = 1;
  PrintFormatted("System Management Types: ");
  if (IsOemAssigned.Of(Field.Value)) {
    PrintFormatted("OEM assigned\r\n");
  } else if (Field.Value <= std::span{SystemManagementTypes}.back().Last) {
    PrintValueName(SystemManagementTypes, Field.Value);
  } else if (Group.Of(Field.Value) == ProbeGroup) {
    PrintFormatted("A system-management probe or cooling device is out-of-range\r\n");
  } else {
    PrintFormatted("Reserved for future assignment via this specification\r\n");
  }
}

constexpr FIELD_ROW FailedElement{
    "SMBIOS structure associated with the hardware element that failed\r\nStructure handle = 0x%x\r\n", AsPattern,
    Word(0)};
constexpr FIELD_ROW EventCounter{"multiple-event counter", AsHex, Dword(0)};
constexpr FIELD_ROW ManagementType{"", DecodeSystemManagementType, Dword(0)};

// By the number of the format.
constexpr std::initializer_list<FIELD_ROW> VariableData[] = {
    {{"No standard format data is available\r\n", AsPattern, Nowhere}},
    {FailedElement},
    {EventCounter},
    {FailedElement, EventCounter},
    {{"POST Results Bitmap - First DWORD:\r\n", AsBits<PostResults1>, Dword(0)},
     {"POST Results Bitmap - Second DWORD:\r\n", AsBits<PostResults2>, Dword(4)}},
    {ManagementType},
    {ManagementType, EventCounter},
};

constexpr PHRASE OtherVariableData[] = {
    If(AllBits, std::size(VariableData), 127, "Unused, available for assignment by this specification"),
    If(AllBits, 128, 255, "Available for system- and OEM-specific assignments"),
};

void AsVariableData(const FIELD& Field) {
  DecodeEventLogDataFormat(Field);
  if (Field.Value < std::size(VariableData)) PrintFields(Field.Structure, VariableData[Field.Value], Field.Behind);
  PrintPhrases(OtherVariableData, Field.Value);
}

// The records

constexpr uint8_t EndOfLog = 0xFF;
constexpr PLACE RecordLength = Byte(1).Bits(6, 0);

void AsReadMark(const FIELD& Field) {
  PrintFormatted(Field.Value ? "This record has been read\r\n" : "This record has not been read\r\n");
}

// The data is shown only behind a time that makes sense.
void AsTimeAndData(const FIELD& Field) {
  static constexpr VALUE_TEXT Centuries[] = {{0x00, 0x4F, "20"}, {0x50, 0x63, "19"}};
  static constexpr FIELD_ROW Data[] = {{"", AsVariableData, Byte(0)}};
  ByteView Time = Field.Content;
  const char* Century = FindValueRangeText(Centuries, Time[0]);
  PrintFormatted("%a%a", Field.Label, Century ? Century : "error\r\n");
  if (!Century) return;
  PrintFormatted("%02x/%02x/%02x, %x:%x:%x\r\n", Time[0], Time[1], Time[2], Time[3], Time[4], Time[5]);
  PrintFields(Field.Structure, Data, Field.Behind);
}

constexpr FIELD_ROW RecordFields[] = {
    {"", DecodeEventLogDataFormat, Byte(0)},
    {"Log Header Len:  %d\r\n", AsPattern, RecordLength},
    {"", AsReadMark, Byte(1).Bits(7, 7)},
    {"Date/Time: ", AsTimeAndData, Block(2, 6)},
};

void PrintRecords(const STRUCTURE& Structure, ByteView Rest) {
  constexpr size_t FixedPartSize = 8;
  while (auto Length = RecordLength.In(Rest)) {
    if (Rest[0] == EndOfLog) return;
    PrintFields(Structure, RecordFields, Rest.first(std::min(std::max<size_t>(*Length, FixedPartSize), Rest.size())));
    if (*Length == 0 || *Length > Rest.size()) return;
    Rest = Rest.subspan(*Length);
  }
}

// The log's header

constexpr uint8_t Type1Header = 1;

constexpr PHRASE HeaderFormatsInLog[] = {
    If(AllBits, 0, "No Header"),
    If(AllBits, Type1Header, "Type 1 log header\r\nSystem Event Log Header Type1 Format:"),
    If(AllBits, 2, 127, "Available for future assignment via this specification"),
    If(AllBits, 128, 255, "BIOS Vendor/OEM-specific format"),
};

void AsByteList(const FIELD& Field) {
  PrintFormatted(Field.Label);
  for (uint8_t Value : Field.Content) PrintFormatted(" 0x%x", Value);
  PrintFormatted("\r\n");
}

constexpr FIELD_ROW Type1HeaderFields[] = {
    {"OEM Reserved:", AsByteList, Block(0x00, 5)},
    {"Multiple Event Time Window", AsHex, Byte(0x05)},
    {"Multiple Event Count Increment", AsHex, Byte(0x06)},
    {"Pre-boot Event Log Reset - CMOS Address", AsHex, Byte(0x07)},
    {"Pre-boot Event Log Reset - CMOS Bit Index", AsHex, Byte(0x08)},
    {"CMOS Checksum - Starting Offset", AsHex, Byte(0x09)},
    {"CMOS Checksum - Byte Count", AsHex, Byte(0x0A)},
    {"Reserved:", AsByteList, Block(0x0C, 3)},
    {"HeaderRevision", AsHex, Byte(0x0F)},
};

// The structure

void AsLog(const FIELD& Field) {
  const STRUCTURE& Structure = Field.Structure;
  if (Structure.Level < SHOW_DETAIL) return;
  auto Described = *ReadAt<SMBIOS_EVENT_LOG>(Field.Content);
  if (Described.AccessMethod != SMBIOS_EVENT_LOG_IN_MEMORY) {
    PrintFormatted("Access Method %d has not supported\r\n", Described.AccessMethod);
    return;
  }

  // Both offsets count from the address, and the area's length from its header.
  size_t End = Described.AccessMethodAddress ? Described.LogHeaderStartOffset + Described.LogAreaLength : 0;
  ByteView Log = BytesAt(reinterpret_cast<const void*>(uintptr_t{Described.AccessMethodAddress}), End);
  auto From = [&](size_t Offset) { return Log.subspan(std::min(Offset, End)); };

  uint8_t HeaderFormat = Byte(0).In(Field.Behind).value_or(0);
  PrintFormatted("\r\nLog Header: ");
  PrintPhrases(HeaderFormatsInLog, HeaderFormat);
  if (HeaderFormat == Type1Header) PrintFields(Structure, Type1HeaderFields, From(Described.LogHeaderStartOffset));
  PrintFormatted("\r\nSystem Event Log records:\r\n");
  PrintRecords(Structure, From(Described.LogDataStartOffset));
}

constexpr PHRASE AccessMethods[] = {
    If(AllBits, 0, "Indexed I/O: 1 8-bit index port, 1 8-bit data port"),
    If(AllBits, 1, "Indexed I/O: 2 8-bit index ports, 1 8-bit data port"),
    If(AllBits, 2, "Indexed I/O: 1 16-bit index port, 1 8-bit data port"),
    If(AllBits, 3, "Memory-mapped physical 32-bit address"),
    If(AllBits, 4, "Available via General-Purpose NonVolatile Data functions"),
    If(AllBits, 5, 127, "Available for future assignment via this specification"),
    If(AllBits, 128, 255, "BIOS Vendor/OEM-specific "),
};

constexpr PHRASE LogStatus[] = {
    IfSet(0, "Log area valid"),
    IfSet(1, "Log area full"),
    IfClear(1, "Log area not full"),
    IfAnySet({7, 2}, "Reserved bits not zero - 0x%x"),
};

constexpr PHRASE HeaderFormats[] = {
    If(AllBits, 0, "No Header"),
    If(AllBits, Type1Header, "Type 1 log header"),
    If(AllBits, 2, 127, "Available for future"),
    If(AllBits, 128, 255, "BIOS Vendor/OEM-specific format"),
};

// The field is the count of the descriptors, and their length, which is always 2.
void AsDescriptors(const FIELD& Field) {
  static constexpr FIELD_ROW Descriptor[] = {
      {"Supported Event Log Type Descriptors %d:\r\n", AsNumberedPattern, Nowhere},
      {"System Event Log Type: ", AsName<EventTypes>, Byte(0)},
      {"", DecodeEventLogDataFormat, Byte(1)},
  };
  PrintEntries(Field, Descriptor, 2, Field.Content[0]);
}

constexpr FIELD_ROW EventLogFields[] = {
    {"LogAreaLength", AsHex, Word(0x04)},
    {"LogHeaderStartOffset", AsHex, Word(0x06)},
    {"LogDataStartOffset", AsHex, Word(0x08)},
    {"Access method: ", AsPhrases<AccessMethods>, Byte(0x0A)},
    {"AccessMethodAddress", AsHex, Dword(0x10)},
    {"Log Status: \r\n", AsPhrases<LogStatus>, Byte(0x0B)},
    {"LogChangeToken", AsHex, Dword(0x0C)},
    {"Log Header Format: \r\n", AsPhrases<HeaderFormats>, Byte(0x14)},
    {"NumberOfSupportedLogTypeDescriptors", AsHex, Byte(0x15)},
    {"LengthOfLogTypeDescriptor", AsHex, Byte(0x16)},
    {"", AsDescriptors, Block(0x15, 2)},
    {"", AsLog, Block(0x00, sizeof(SMBIOS_EVENT_LOG))},
};

}  // namespace

constexpr Layouts EventLogLayouts = {{SMBIOS_TYPE_SYSTEM_EVENT_LOG, EventLogFields}};

}  // namespace Smbios
