// The structures that describe the machine as a whole: its firmware, board and chassis (DSP0134 3.1.1, chapter 7).
#include "shell/debug/smbios/fields.h"

namespace Smbios {
namespace {

// Type 0

constexpr PHRASE BiosCharacteristics[] = {
    IfSet(0, "Reserved bit"),
    IfSet(1, "Reserved bit"),
    IfSet(2, "Unknown bit"),
    IfSet(3, "BIOS Characteristics Not Supported"),
    IfSet(4, "ISA is supported"),
    IfSet(5, "MCA is supported"),
    IfSet(6, "EISA is supported"),
    IfSet(7, "PCI is supported"),
    IfSet(8, "PC card (PCMCIA) is supported"),
    IfSet(9, "Plug and Play is supported"),
    IfSet(10, "APM is supported"),
    IfSet(11, "BIOS is upgradeable (Flash)"),
    IfSet(12, "BIOS shadowing is allowed"),
    IfSet(13, "VL-VESA is supported"),
    IfSet(14, "ESCD support is available"),
    IfSet(15, "Boot from CD is supported"),
    IfSet(16, "Selectable boot is supported"),
    IfSet(17, "BIOS ROM is socketed"),
    IfSet(18, "Boot from PC card (PCMCIA) is supported"),
    IfSet(19, "EDD specification is supported"),
    IfSet(20, "Int 13h - Japanese floppy for NEC 9800 1.2 MB (3.5\", 1K bytes/sector, 360 RPM) is supported"),
    IfSet(21, "Int 13h - Japanese floppy for Toshiba 1.2 MB (3.5\", 360 RPM) is supported"),
    IfSet(22, "Int 13h - 5.25\" / 360 KB floppy services are supported"),
    IfSet(23, "Int 13h - 5.25\" / 1.2 MB floppy services are supported"),
    IfSet(24, "Int 13h - 3.5\" / 720 KB floppy services are supported"),
    IfSet(25, "Int 13h - 3.5\" / 2.88 MB floppy services are supported"),
    IfSet(26, "Int 5h, print screen service is supported"),
    IfSet(27, "Int 9h, 8042 keyboard services are supported"),
    IfSet(28, "Int 14h, serial services are supported"),
    IfSet(29, "Int 17h, printer services are supported"),
    IfSet(30, "Int 10h, CGA/Mono video services are supported"),
    IfSet(31, "NEC PC-98"),
    Line(" Bits 32:47 are reserved for BIOS Vendor"),
    Line(" Bits 48:64 are reserved for System Vendor"),
};

// All eight bits of this byte have a meaning, so AsPhrases can print it without regard to the
// version, unlike the second extension byte.
constexpr PHRASE BiosExtensions1[] = {
    IfSet(0, "ACPI supported"),
    IfSet(1, "USB Legacy is supported"),
    IfSet(2, "AGP is supported"),
    IfSet(3, "I2O boot is supported"),
    IfSet(4, "LS-120 SuperDisk boot is supported"),
    IfSet(5, "ATAPI ZIP drive boot is supported"),
    IfSet(6, "1394 boot is supported"),
    IfSet(7, "Smart battery supported"),
};

// The row for bit N must stay at index N without gaps, because AsBiosExtensions2 picks the bits
// known to a version by taking the first rows of this table.
constexpr PHRASE BiosExtensions2[] = {
    IfSet(0, "BIOS Boot Specification supported"),
    IfSet(1, "Function key-initiated Network Service boot supported"),
    IfSet(2, "Enable Targeted Content Distribution"),
    IfSet(3, "UEFI Specification is supported"),
    IfSet(4, "The SMBIOS table describes a virtual machine"),
};

// The byte holds the number of 64 KB blocks minus one: 0x0F means 16 blocks, or 1024 KB. The
// largest value, 0xFF, gives 16384 KB, and bigger firmware needs the extended size at 0x18. The
// label of the row is the format string, so it must keep its %d.
void AsBiosSize(const FIELD& Field) {
  constexpr size_t KilobytesPerBlock = 64;
  PrintFormatted(Field.Label, (Field.Value + 1) * KilobytesPerBlock);
}

// The two top bits choose the unit and the other fourteen hold the number. 0x0020 prints as 32 MB,
// and 0x4010 has 1 in the unit bits and so prints as 16 GB. The label is a format here too and
// takes a number followed by a string.
void AsExtendedBiosSize(const FIELD& Field) {
  constexpr BIT_RANGE Size{13, 0}, Unit{15, 14};
  PrintFormatted(Field.Label, Size.Of(Field.Value), Unit.Of(Field.Value) == 0 ? "MB" : "GB");
}

void AsBiosExtensions2(const FIELD& Field) {
  if (!StartDecoding(Field)) return;
  uint16_t Version = Field.Structure.Version;
  // The meaning of this byte grew with the specification, so bits that the table's version does
  // not define are left out instead of being given a later meaning. For version 2.5 this gives 3:
  // bits 0 to 2 are decoded and the closing line says that bits 3:7 are reserved.
  size_t KnownBits = Version >= Since(2, 7) ? 5 : Version >= Since(2, 4) ? 3 : 2;
  PrintPhrases(std::span{BiosExtensions2}.first(KnownBits), Field.Value);
  PrintFormatted(" Bits %d:7 are reserved for future assignment\r\n", KnownBits);
}

// The handler decides what a label is. For AsBiosSize and AsExtendedBiosSize it is a complete
// format string, while for rows such as Vendor it is a bare field name. Changing a row's handler
// may therefore mean rewriting its label.
constexpr FIELD_ROW BiosFields[] = {
    {"Vendor", AsString, Byte(0x04)},
    {"BiosVersion", AsString, Byte(0x05)},
    {"BiosSegment", AsHex, Word(0x06)},
    {"BiosReleaseDate", AsString, Byte(0x08)},
    {"BiosSize:  %d KB\r\n", AsBiosSize, Byte(0x09)},
    {"BIOS Characteristics: \r\n", AsPhrases<BiosCharacteristics>, Qword(0x0A)},
    {"BIOS Characteristics Extension Byte1:\r\n", AsPhrases<BiosExtensions1>, Byte(0x12)},
    {"BIOS Characteristics Extension Byte2:\r\n", AsBiosExtensions2, Byte(0x13)},
    {"SystemBiosMajorRelease", AsDecimal, Byte(0x14), Since(2, 4)},
    {"SystemBiosMinorRelease", AsDecimal, Byte(0x15), Since(2, 4)},
    {"EmbeddedControllerFirmwareMajorRelease", AsDecimal, Byte(0x16), Since(2, 4)},
    {"EmbeddedControllerFirmwareMinorRelease", AsDecimal, Byte(0x17), Since(2, 4)},
    {"ExtendedBiosSize:  %d %s\r\n", AsExtendedBiosSize, Word(0x18), Since(3, 1)},
};

// Type 1

constexpr VALUE_TEXT WakeUpTypes[] = {{0x00, "Reserved"},     {0x01, "Other"},      {0x02, "Unknown"},
                                      {0x03, "APM Timer"},    {0x04, "Modem Ring"}, {0x05, "LAN Remote"},
                                      {0x06, "Power Switch"}, {0x07, "PCI PME#"}};

// The UUID is dumped as 16 bytes in the order they have in memory. Its usual text form swaps the
// bytes of the first three groups, so the two do not read alike.
constexpr FIELD_ROW SystemFields[] = {
    {"Manufacturer", AsString, Byte(0x04)},
    {"ProductName", AsString, Byte(0x05)},
    {"Version", AsString, Byte(0x06)},
    {"SerialNumber", AsString, Byte(0x07)},
    {"Uuid", AsDump, Block(0x08, 16)},
    {"System Wakeup Type:", AsName<WakeUpTypes>, Byte(0x18)},
    {"SKUNumber", AsString, Byte(0x19), Since(2, 4)},
    {"Family", AsString, Byte(0x1A), Since(2, 4)},
};

// Type 2

constexpr VALUE_TEXT BoardFeatures[] = {{0, "Hosting board"},
                                        {1, "Requires at least one daughter board or auxiliary card"},
                                        {2, "Removable"},
                                        {3, "Replaceable"},
                                        {4, "Hot swappable"}};

// Here 0x01 is Unknown and 0x02 is Other, the reverse of the chassis and processor tables. The
// specification numbers them this way, so the rows must not be aligned with the others.
constexpr VALUE_TEXT BoardTypes[] = {
    {0x01, "Unknown"},
    {0x02, "Other"},
    {0x03, "Server Blade"},
    {0x04, "Connectivity Switch"},
    {0x05, "System Management Module"},
    {0x06, "Processor Module"},
    {0x07, "I/O Module"},
    {0x08, "Memory Module"},
    {0x09, "Daughter board"},
    {0x0A, "Motherboard"},
    {0x0B, "Processor/Memory Module"},
    {0x0C, "Processor/IO Module"},
    {0x0D, "Interconnect board"},
};

// The rows end with the board type at 0x0D. The list of contained objects that can follow it in
// the structure is not shown.
constexpr FIELD_ROW BoardFields[] = {
    {"Manufacturer", AsString, Byte(0x04)},
    {"ProductName", AsString, Byte(0x05)},
    {"Version", AsString, Byte(0x06)},
    {"SerialNumber", AsString, Byte(0x07)},
    {"AssetTag", AsString, Byte(0x08)},
    {"Base Board Feature Flags:", AsBits<BoardFeatures>, Byte(0x09)},
    {"LocationInChassis", AsString, Byte(0x0A)},
    {"ChassisHandle", AsHex, Word(0x0B)},
    {"Base Board Board Type:", AsName<BoardTypes>, Byte(0x0D)},
};

// Type 3

constexpr VALUE_TEXT ChassisTypes[] = {
    {0x01, "Other"},
    {0x02, "Unknown"},
    {0x03, "Desktop"},
    {0x04, "Low Profile Desktop"},
    {0x05, "Pizza Box"},
    {0x06, "Mini Tower"},
    {0x07, "Tower"},
    {0x08, "Portable"},
    {0x09, "Laptop"},
    {0x0A, "Notebook"},
    {0x0B, "Hand Held"},
    {0x0C, "Docking Station"},
    {0x0D, "All in One"},
    {0x0E, "Sub Notebook"},
    {0x0F, "Space-saving"},
    {0x10, "Lunch Box"},
    {0x11, "Main Server Chassis"},
    {0x12, "Expansion Chassis"},
    {0x13, "SubChassis"},
    {0x14, "Bus Expansion Chassis"},
    {0x15, "Peripheral Chassis"},
    {0x16, "RAID Chassis"},
    {0x17, "Rack Mount Chassis"},
    {0x18, "Sealed-case PC"},
    {0x19, "Multi-system chassis"},
    {0x1A, "Compact PCI"},
    {0x1B, "Advanced TCA"},
    {0x1C, "Blade"},
    {0x1D, "Blade Enclosure"},
    {0x1E, "Tablet"},
    {0x1F, "Convertible"},
    {0x20, "Detachable"},
    {0x21, "IoT Gateway"},
    {0x22, "Embedded PC"},
    {0x23, "Mini PC"},
    {0x24, "Stick PC"},
};

// Shared by the boot-up, power supply and thermal states, which use the same codes.
constexpr VALUE_TEXT ChassisStates[] = {{0x01, "Other"},   {0x02, "Unknown"},  {0x03, "Safe"},
                                        {0x04, "Warning"}, {0x05, "Critical"}, {0x06, "Non-recoverable"}};

// Same first two codes as ChassisStates, but from 0x03 on the meanings differ, so the two tables
// cannot be merged.
constexpr VALUE_TEXT ChassisSecurityStates[] = {{0x01, "Other"},
                                                {0x02, "Unknown"},
                                                {0x03, "None"},
                                                {0x04, "External interface locked out"},
                                                {0x05, "External interface enabled"}};

// The byte combines two things: the type in bits 6:0 and the presence of a lock in bit 7. The
// value 0x83 is a desktop (3) with a lock. Looking up the whole byte, 131, would miss the table,
// so the type is cut out first.
void DecodeChassisType(const FIELD& Field) {
  constexpr BIT_RANGE Type{6, 0}, HasLock{7};
  if (!StartDecoding(Field, "System Enclosure or Chassis Types:")) return;
  PrintValueName(ChassisTypes, Type.Of(Field.Value));
  if (HasLock.Of(Field.Value)) PrintFormatted("Chassis Lock present\r\n");
}

// One handler serves three rows of ChassisFields, with the same heading for each. What differs
// between the calls is the Field, with its own label and value.
void DecodeChassisStatus(const FIELD& Field) {
  DecodeName(Field, "System Enclosure or Chassis Status: ", ChassisStates);
}

// Differs from DecodeChassisStatus in the heading and in the table of names, as the security byte
// at 0x0C has codes of its own.
void DecodeChassisSecurity(const FIELD& Field) {
  DecodeName(Field, "System Enclosure or Chassis Security Status: ", ChassisSecurityStates);
}

// The field is the count and the size of the contained elements, which are not shown.
void AsStringBehindElements(const FIELD& Field) {
  // Byte(0) counts from the start of the view given to PrintFields below, not from the start of
  // the structure. The position of this string depends on the elements before it, so no fixed
  // offset in ChassisFields could reach it.
  static constexpr FIELD_ROW Rows[] = {{"SKUNumber", AsString, Byte(0)}};
  // With 3 elements of 2 bytes each, 6 bytes are skipped. The elements start at 0x15, so the
  // string number is then read at 0x1B. The product of two bytes is at most 65025 and cannot
  // overflow.
  size_t ElementsSize = Field.Content[0] * Field.Content[1];
  // The comparison is strict because at least one byte must remain for the string number. If the
  // elements fill the rest of the structure or claim more than it holds, nothing is printed, and
  // subspan is never called with an offset beyond the end.
  if (ElementsSize < Field.Behind.size()) PrintFields(Field.Structure, Rows, Field.Behind.subspan(ElementsSize));
}

// The byte at 0x05 has two rows, one for the raw number and one for its meaning. The decoding row
// has an empty label because DecodeChassisType supplies its own heading. The last row covers the
// two bytes at 0x13 and 0x14, the count and the size that AsStringBehindElements multiplies.
constexpr FIELD_ROW ChassisFields[] = {
    {"Manufacturer", AsString, Byte(0x04)},
    {"Type", AsDecimal, Byte(0x05)},
    {"", DecodeChassisType, Byte(0x05)},
    {"Version", AsString, Byte(0x06)},
    {"SerialNumber", AsString, Byte(0x07)},
    {"AssetTag", AsString, Byte(0x08)},
    {"Bootup state ", DecodeChassisStatus, Byte(0x09)},
    {"Power Supply State ", DecodeChassisStatus, Byte(0x0A)},
    {"Thermal state ", DecodeChassisStatus, Byte(0x0B)},
    {"Security Status ", DecodeChassisSecurity, Byte(0x0C)},
    {"OemDefined", AsDump, Block(0x0D, 4), Since(2, 3)},
    {"Height", AsDecimal, Byte(0x11), Since(2, 3)},
    {"NumberofPowerCords", AsDecimal, Byte(0x12), Since(2, 3)},
    {"", AsStringBehindElements, Block(0x13, 2), Since(2, 7)},
};

// Types 11 to 14

void AsStringList(const FIELD& Field) {
  // The field is a count, and the strings it counts are numbered from 1, as 0 stands for no string
  // in SMBIOS. The loop therefore includes Field.Value itself, and a count of 0 prints just the
  // number.
  AsDecimal(Field);
  for (size_t Number = 1; Number <= Field.Value; ++Number) PrintString(Field.Structure, Number);
}

// Types 11 and 12 have the same shape, a count at 0x04 with the strings behind the structure, so
// SystemLayouts uses these rows for both.
constexpr FIELD_ROW StringListFields[] = {{"StringCount", AsStringList, Byte(0x04)}};

// The 15 reserved bytes run from 0x06 to 0x14, which puts the current language at 0x15.
// InstallableLanguages is just a count, and the strings that name those languages are not listed.
constexpr FIELD_ROW LanguageFields[] = {
    {"InstallableLanguages", AsDecimal, Byte(0x04)},
    {"Flags", AsDecimal, Byte(0x05)},
    {"Reserved", AsDump, Block(0x06, 15)},
    {"CurrentLanguages", AsString, Byte(0x15)},
};

// A group has no member count. Its members fill the structure behind the name, so their number
// follows from the length: with a length of 11, the 6 bytes from 0x05 on hold two members.
void AsGroup(const FIELD& Field) {
  static constexpr FIELD_ROW Item[] = {
      {"ItemType %d: %d\r\n", AsNumberedPattern, Byte(0)},
      {"ItemHandle %d: %d\r\n", AsNumberedPattern, Word(1)},
  };
  AsString(Field);
  // The 3 is the size of one member, a type byte and then a two-byte handle at offset 1. It must
  // stay in step with the rows of Item, or the members after the first would be read from the
  // wrong place.
  PrintEntries(Field, Item, 3);
}

constexpr FIELD_ROW GroupFields[] = {{"GroupName", AsGroup, Byte(0x04)}};

// Types 31 and 32

constexpr FIELD_ROW BootIntegrityFields[] = {
    {"This structure is Type31, reserved by BIS (Boot Integrity Services)\r\n", AsPattern, Nowhere}};

// A row with two numbers covers a range, both ends included. Together the rows cover 0 to 255
// without a gap, so each possible status byte has a text.
constexpr VALUE_TEXT BootStates[] = {
    {0, "No errors detected"},
    {1, "No bootable media"},
    {2, "The \"normal\" operating system failed to load"},
    {3, "Firmware-detected hardware failure, including \"unknown\" failure types"},
    {4, "Operating system-detected hardware failure"},
    {5, "User-requested boot, usually through a keystroke"},
    {6, "System security violation"},
    {7, "Previously-requested image"},
    {8, "A system watchdog timer expired, causing the system to reboot."},
    {9, 127, "Reserved for future assignment via this specification. "},
    {128, 191, "Vendor/OEM-specific implementations"},
    {192, 255, "Product-specific implementations"},
};

// Just the first byte of the boot status is decoded. Any further status data behind 0x0A is not
// shown.
constexpr FIELD_ROW BootFields[] = {
    {"Reserved", AsDump, Block(0x04, 6)},
    {"System Boot Status: ", AsName<BootStates>, Byte(0x0A)},
};

// Type 40

constexpr uint8_t AdditionalValueOffset = 5;

// The entries vary in length, and each starts with its own length byte, so they must be walked one
// by one. The loop ends at the promised count or when the bytes run out, whichever comes first.
// The second test also protects the read of Rest[0].
void AsAdditionalEntries(const FIELD& Field) {
  // These offsets count from the start of an entry, since PrintFields gets Rest as its view. The
  // value after them has no fixed size and so cannot be a row here.
  static constexpr FIELD_ROW Entry[] = {
      {"Entry Length", AsHex, Byte(0)},
      {"Referenced Handle", AsHex, Word(1)},
      {"Referenced Offset", AsHex, Byte(3)},
      {"String", AsString, Byte(4)},
  };
  AsHex(Field);
  ByteView Rest = Field.Behind;
  for (size_t Index = 0; Index < Field.Value && !Rest.empty(); ++Index) {
    uint8_t Length = Rest[0];
    PrintFields(Field.Structure, Entry, Rest);
    // An entry that claims more bytes than are left still has its fixed fields printed, but the
    // walk stops before its value. Going on would take a subspan beyond the end of Rest.
    if (Length > Rest.size()) return;
    if (Length >= AdditionalValueOffset) {
      // The row is built anew for each entry because the size of the block depends on the length.
      // An entry of 7 bytes has a value of 2 bytes at offsets 5 and 6, and one of exactly 5 bytes
      // has an empty block. Shorter entries get no value row, as the subtraction would go below
      // zero.
      FIELD_ROW Value{"Value", AsDump, Block(AdditionalValueOffset, Length - AdditionalValueOffset)};
      PrintFields(Field.Structure, {&Value, 1}, Rest);
    }
    // An entry that ends exactly with the structure leaves Rest empty, which ends the loop. A
    // length of 0 leaves Rest where it is, and then the count is what ends the loop.
    Rest = Rest.subspan(Length);
  }
}

// The row names just the count at 0x04. AsAdditionalEntries prints it and then reads the entries
// from the bytes behind it.
constexpr FIELD_ROW AdditionalFields[] = {{"NumberOfAdditionalInformationEntries", AsAdditionalEntries, Byte(0x04)}};

// Type 43

constexpr PHRASE TpmCharacteristics[] = {
    IfSet(0, "Reserved bit"),
    IfSet(1, "Reserved bit"),
    IfSet(2, "TPM Device Characteristics Not Supported"),
    IfSet(3, "Family configurable via firmware update"),
    IfSet(4, "Family configurable via platform software support"),
    IfSet(5, "Family configurable via OEM proprietary mechanism"),
    Line("Bits 6:63 are reserved"),
};

// The vendor ID is dumped as four separate bytes, while the firmware versions are read as 32-bit
// numbers. The characteristics take eight bytes from 0x13, which is why OemDefined follows at
// 0x1B.
constexpr FIELD_ROW TpmFields[] = {
    {"VendorID", AsDump, Block(0x04, 4)},
    {"MajorSpecVersion", AsHex, Byte(0x08)},
    {"MinorSpecVersion", AsHex, Byte(0x09)},
    {"FirmwareVersion1", AsHex, Dword(0x0A)},
    {"FirmwareVersion2", AsHex, Dword(0x0E)},
    {"Description", AsString, Byte(0x12)},
    {"TPM Device Characteristics: \r\n", AsPhrases<TpmCharacteristics>, Qword(0x13)},
    {"OemDefined", AsHex, Dword(0x1B)},
};

}  // namespace

// RowsOf finds the rows by the type number, so the order of the entries does not matter as long as
// no type is repeated. The name tables and rows above are private to this source file and are
// reached from outside through this table.
constexpr Layouts SystemLayouts = {
    {0, BiosFields},           {1, SystemFields},      {2, BoardFields},       {3, ChassisFields},
    {11, StringListFields},    {12, StringListFields}, {13, LanguageFields},   {14, GroupFields},
    {31, BootIntegrityFields}, {32, BootFields},       {40, AdditionalFields}, {43, TpmFields},
};

}  // namespace Smbios
