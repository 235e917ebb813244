// smbiosview: its options, its walk through sound and damaged tables, and the fields that need more than a name.
#include "platform/base/pages.h"
#include "shell/debug/smbios/fields.h"
#include "shell/lib/binding.h"
#include "tests/shell/debug/viewers/viewer_test.h"

namespace {

// Builds small SMBIOS tables byte by byte, installs them in the test machine and compares what
// smbiosview prints with exact text. The fixture turns a type and its fields into a table of two
// structures, runs the command on the first and cuts out its fields; for event logs it also places
// the log in memory and puts its address into the fields. Other tests install whole tables, some
// cut short or with a wrong count, and look at the output and the error left behind. The closing
// test calls the field printer directly, with a Shell of its own that collects the text.
const BYTES Mouse = Structure(21, 0x10, Hex("03 a2 05"));
const BYTES Notes = Structure(11, 0x1AB, Hex("02"), {"one", "two"});
const BYTES EndOfTable = Structure(127, 0x20, {});
const std::string Rule = std::string(57, '=') + '\n';

// Only the low byte of the maximum size is set, so sizes must stay below 256. The resize fills the
// rest of the entry point with zeros, the table's address among them. This kind of entry point has
// no count of structures: a reader has to stop at the maximum size or at a structure of type 127.
SMBIOS_DUMP DumpOfVersion3(const BYTES& Structures, size_t MaximumSize) {
  BYTES Entry = Hex("5f 53 4d 33 5f 00 18 03 01 01 01 00") + BYTES{uint8_t(MaximumSize)};
  Entry.resize(sizeof(SMBIOS_TABLE_3_0_ENTRY_POINT));
  return {Entry, Structures};
}

class Smbiosview : public ShellTest {
 protected:
  void Install(const SMBIOS_DUMP& Dump) { Machine().Add<SmbiosTable>(Dump); }

  // The structure under test has handle 1 and the strings A and 50%High, which its fields name as
  // 01 and 02; the percent sign would show if a string were taken for a format. Notes stands
  // behind it, so a read past the structure's end meets foreign bytes.
  std::string FieldsOf(uint8_t Type, const std::string& Fields, uint16_t Version = 0x0301) {
    Install(DumpOfVersion(Version, Structure(Type, 1, Hex(Fields), {"A", "50%High"}) + Notes));
    return Between(Run("smbiosview -h 1"), "Structure Handle: 1\n", "\n\n\n" + Rule);
  }

  // An event log of 16 bytes of header and some records, with a record behind its area that must not be seen.
  std::string LogOf(const std::string& Records) {
    BYTES Area = Hex("01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10") + Hex(Records);
    // The address field of type 15 has four bytes, so the page must lie below 4 GB. Release gives
    // up ownership: the page has to stay allocated while the command reads it.
    ByteSpan Memory = Pages::Allocate(EFI_PAGE_SIZE, EfiRuntimeServicesData, UINT32_MAX)->Release();
    CopyBytes(Memory.subspan(2), Area + Hex("01 08 11 11 11 11 11 11"));
    // The fields give the area's length, the header's offset 2, the records' offset 0x12, which is
    // 2 + 16, and access method 3, memory-mapped. The length's high byte is a fixed zero, so
    // header and records together must stay below 256 bytes.
    std::string Fields = HexText(Area.size()) + " 00 02 00 12 00 03 01 00 00 00 00";
    // The address goes in little-endian, a byte at a time: 0x12345000 becomes 00 50 34 12.
    for (int Shift : {0, 8, 16, 24})
      Fields += ' ' + HexText(reinterpret_cast<uintptr_t>(Memory.data()) >> Shift & 0xFF);
    return Between(FieldsOf(15, Fields + " 01 00 02"), "\nLog Header: ", "$");
  }
};

// No table is installed here, so the messages also prove the order: a command that searched first
// would report the missing table instead. A missing argument is reported ahead of too many
// options, as -s -h shows.
TEST_F(Smbiosview, RefusesWrongOptionsBeforeItLooksForATable) {
  const std::string TooMany = "smbiosview: Too many arguments.\n";
  for (auto [Options, Output] :
       std::vector<std::pair<std::string, std::string>>{{"-x", "smbiosview: Unknown flag - '-x'\n"},
                                                        {"1", TooMany},
                                                        {"-t 1 -h 1", TooMany},
                                                        {"-s -a", TooMany},
                                                        {"-h -t", "smbiosview: Missing argument for flag - '-t'\n"},
                                                        {"-s -h", "smbiosview: Missing argument for flag - '-h'\n"}}) {
    EXPECT_EQ(Run("smbiosview " + Options), Output);
    EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER) << Options;
  }
  EXPECT_EQ(Run("smbiosview"), "Cannot get SMBIOS Table\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Smbiosview, ShowsTheEntryPointTheQueryAndTheStructures) {
  Install(DumpOfRecords(Notes + Mouse + EndOfTable));
  // A copy of the installed entry point, because the table's address is known only once the table
  // is in memory.
  auto Entry = *static_cast<SMBIOS_TABLE_ENTRY_POINT*>(FindConfigurationTable(SMBIOS_TABLE_GUID));
  std::string Output = Run("smbiosview -t 21");
  EXPECT_THAT(Output, StartsWith("SMBIOS Entry Point Structure:\nAnchor String:        _SM_\n"));
  // The largest structure is Notes with 14 bytes: a header of 4, one field, two strings of 4 with
  // their zeros, and the closing zero. The table length below is 14 + 9 + 6 = 29.
  EXPECT_THAT(Output, HasSubstr("Entry Point Len:      31\nVersion:              2.8\nNumber of Structures: 3\n"
                                "Max Struct size:      14\n"));
  EXPECT_THAT(Output, HasSubstr("Table Length:         29\nEntry Point revision: 0x0\nSMBIOS BCD Revision:  0x28\n"
                                "Inter Anchor:         _DMI_\n"));
  // The first address printed is that of the mouse, 14 bytes into the table. Its text is used
  // again in the expected output.
  std::string Address = Between(Output, "Addr=0x");
  EXPECT_EQ(std::stoull(Address, nullptr, 16), Entry.TableAddress + Notes.size());
  // Length 0x9 counts the two closing zeros, while the formatted part is the 7 bytes before them.
  EXPECT_THAT(Output,
              EndsWith("*.....*\n\n" + Rule +
                       "Query Structure, conditions are:\nQueryType   = 21\nQueryHandle = Random\n"
                       "ShowType    = SHOW_DETAIL\n\n\n" +
                       Rule + "Type=21, Handle=0x10\nDump Structure as:\nIndex=1,Length=0x9,Addr=0x" + Address +
                       "\n00000000: 15 07 10 00 03 A2 05 00-00                       *.........*\n"
                       "Structure Type: Built-in Pointing Device\nFormat part Len : 7\nStructure Handle: 16\n"
                       "Pointing Device - Type:  Mouse\nPointing Device - Interface: USB\nNumberOfButtons: 5\n\n\n" +
                       Rule));

  // Type 254 selects all three structures, as no option does. Of 0x10B only the low byte 0x0B
  // counts, which finds Notes, of type 11, while the handle 0x1AB is compared in full. A handle
  // that no structure has shows nothing and is still a success.
  for (auto [Options, Count] :
       {std::pair{"", 3u}, {"-t 254", 3}, {"-t 0x10B", 1}, {"-h 0x1AB", 1}, {"-h 7", 0}, {"-a", 3}}) {
    EXPECT_EQ(CountOf(Run(std::string{"smbiosview "} + Options), "Dump Structure as:"), Count) << Options;
    EXPECT_EQ(LastError(), SHELL_SUCCESS);
  }
  // A number without 0x is decimal, so 32 is handle 0x20. The loop above ends with -a and this run
  // expects SHOW_ALL, where the first run of the test expected SHOW_DETAIL, so keep the order of
  // the runs.
  EXPECT_THAT(Run("smbiosview -h 32"),
              HasSubstr("QueryType   = Random \nQueryHandle = 0x20\nShowType    = SHOW_ALL\n"));
}

TEST_F(Smbiosview, ListsBothTablesAndZerosForStructuresThatAreMissing) {
  SMBIOS_DUMP Dump = DumpOfRecords(Notes + Mouse);
  // The count claims three structures where the table has two, so the listing gets a third line,
  // of zeros.
  Dump.EntryPoint[offsetof(SMBIOS_TABLE_ENTRY_POINT, NumberOfSmbiosStructures)] = 3;
  Install(Dump);
  // This table stands beside the first and does not replace it. Its maximum size of 200 is far
  // more than the 29 bytes present, so it is the end-of-table structure that has to stop the walk,
  // and Notes behind it must not be listed.
  Install(DumpOfVersion3(Mouse + EndOfTable + Notes, 200));
  std::string Output = Run("smbiosview -s");
  std::string Wide = std::string(60, '=') + '\n';
  EXPECT_THAT(Output, StartsWith('\n' + Wide + "SMBIOS Entry Point Structure:\n"));
  EXPECT_THAT(Output, HasSubstr(Wide +
                                "Index=0001   Type=011   Handle=0x01AB   Offset=0x0000   Length=0x000E\n"
                                "Index=0002   Type=021   Handle=0x0010   Offset=0x000E   Length=0x0009\n"
                                "Index=0000   Type=000   Handle=0x0000   Offset=0x0000   Length=0x0000\n\n" +
                                Wide + "SMBIOS 3.0 (64-bit) Entry Point Structure:\nAnchor String:        _SM3_\n"));
  EXPECT_THAT(Output, HasSubstr("Version:              3.1\nSMBIOS Docrev:        0x1\nTable Max Size:       200\n"));
  EXPECT_THAT(Output, EndsWith("Index=0002   Type=127   Handle=0x0020   Offset=0x0009   Length=0x0006\n"));
}

TEST_F(Smbiosview, StaysInsideADamagedTable) {
  // The limit of 9 + 14 + 3 = 26 bytes cuts the end-of-table structure within its header of 4
  // bytes. Nothing is shown then, not even the two structures that are whole.
  Install(DumpOfVersion3(Mouse + Notes + EndOfTable, Mouse.size() + Notes.size() + 3));
  EXPECT_EQ(Run("smbiosview"), "");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
  // A null table removes the entry for this GUID, so the runs below find only the older kind of
  // table.
  BootServices->InstallConfigurationTable(&SMBIOS3_TABLE_GUID, nullptr);

  // Two structures share a handle, and the table ends within the strings of the last.
  SMBIOS_DUMP Dump = DumpOfRecords(Mouse + Structure(126, 0x10, {}) + Structure(200, 9, {}) + Notes);
  // The length drops from 35 to 34, which takes away the second of the zeros that end Notes. Its
  // strings then have no end within the table, so three structures remain to be shown. The shared
  // handle 0x10 must not make the walk skip the second structure or return to the first.
  --Dump.EntryPoint[offsetof(SMBIOS_TABLE_ENTRY_POINT, TableLength)];
  Install(Dump);
  std::string Output = Run("smbiosview");
  EXPECT_EQ(CountOf(Output, "Dump Structure as:"), 3u);
  EXPECT_THAT(Output, HasSubstr("Inactive structure --- Needn't interpret it.\n"));
  EXPECT_THAT(
      Output,
      HasSubstr(
          "Structure Type:Undefined Value\nFormat part Len : 4\nStructure Handle: 9\nStructure Type undefined!\n"));

  // The anchor now reads _sM_, so the entry point is not accepted.
  Dump.EntryPoint[1] = 's';
  Install(Dump);
  EXPECT_EQ(Run("smbiosview"), "SmbiosView: SMBIOS table damaged\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Smbiosview, EndsWhenTheUserBreaks) {
  Install(BuiltInSmbios());
  // With -b the output waits for a key when a page is full, and q ends it there.
  Run("smbiosview -b");
  EXPECT_THAT(Answer("q"), Not(HasSubstr("End-of-table")));
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

// A field is printed only if all its bytes lie within the structure. Type 1 ends after 2 of the 16
// bytes of its UUID, type 14 before the high byte of a second handle and type 10 after the first
// byte of a third device; none of these leaves a trace in the output.
TEST_F(Smbiosview, PrintsTheFieldsThatAreWholeAndNoOthers) {
  struct CASE {
    uint8_t Type;
    // Counts and string numbers may promise too much. Type 12 counts 3 strings and prints the two
    // there are; in type 1 the string numbers 0 and 9 give empty text. Type 37 counts 9 devices
    // but holds one whole, with handle 0x1234 from the bytes 34 12. In type 40 the first entry's
    // length of 6, less 5 fixed bytes, leaves a value of one byte.
    std::string Fields, Output;
  };
  // Some bytes pack several settings. 0x1b of type 24 is 00 01 10 11, a pair for each line of
  // output. 0x159a of type 7 has the reserved bit 12, 01 in bits 9:8 for write back, bit 7 for
  // enabled, bit 3 for socketed and 2 in the low bits for level 3. In type 6, 0x85 is 2^5 = 32 MB
  // with the top bit for a double bank, and 0x0a is bit 1 for correctable errors plus the reserved
  // bit 3.
  for (auto [Type, Fields, Output] : std::vector<CASE>{
           {1, "00 09 02 01 aa bb", "Manufacturer: \nProductName: \nVersion: 50%High\nSerialNumber: A"},
           {12, "03", "StringCount: 3\nA\n50%High\n"},
           {14, "01 04 00 01 07 02", "GroupName: A\nItemType 1: 4\nItemHandle 1: 256"},
           {10, "85 01 7f 02 83",
            "Device Enabled\nOnboard Device Type:  Ethernet\nDescription String: A\n"
            "Device Disabled\nOnboard Device Type: Undefined Value\nDescription String: 50%High"},
           {37, "03 08 09 04 34 12 05",
            "Memory Channel Type: RamBus\nMaximumChannelLoad: 0x8\nMemoryDeviceCount: 0x9\n"
            "Memory Device 1:\nDevice Load: 0x04,Device Handle: 0x1234"},
           {40, "09 06 01 02 03 01 41 09 00 00",
            "NumberOfAdditionalInformationEntries: 0x9\nEntry Length: 0x6\nReferenced Handle: 0x201\n"
            "Referenced Offset: 0x3\nString: A\nDump Value\nsize=1:\n00000000: 41" +
                std::string(47, ' ') + "*A*\nEntry Length: 0x9\nReferenced Handle: 0x0"},
           {23, "7b 01",
            "System Reset Capabilities: \nBits 7:6 are reserved bits, must be zero\nSystem contains a watchdog timer\n"
            "Boot Option on Limit: Do not reboot Bits\nBoot Option :Operating system\nThe system reset is enabled by "
            "the user"},
           {24, "1b",
            "Hardware Security Settings: \nPower-on Password Status: Disabled\nKeyboard Password Status: Enabled\n"
            "Administrator Password Status: Not Implemented\nFront Panel Reset Status: Unknown"},
           {7, "01 9a 15",
            "SocketDesignation: A\nCache Configuration:\nError, reserved BIT 12 must be zero\nWrite Back\nEnabled \n"
            "Internal\nSocketed\nLevel 3"},
           {6, "01 12 46 00 00 85 7d 0a",
            "SocketDesignation: A\nBank Connections:Banks 1 & 2(RAS# 1 & 2)\nCurrentSpeed: 70\n"
            "Memory Module Memory Type: No Info\n"
            "Installed Memory Size: Memory Size: 32 MB\nThe memory module has a Double-bank connection\n"
            "Enabled Memory Size: Memory Size Not determinable (Installed Size only)\n"
            "The memory module has a Single-bank connection\n"
            "Memory Module Error Status:  Correctable errors received\n"
            "It also has reserved bits set 1 --- reserved bits: 0x8"},
       })
    EXPECT_EQ(FieldsOf(Type, Fields), Output) << "type " << int{Type};
}

TEST_F(Smbiosview, DecodesByVersionAndByOtherFields) {
  // Gives Count zero bytes with a space at both ends, so that it fits between other pieces of hex.
  auto Zeros = [](size_t Count) {
    std::string Text;
    while (Count-- > 0) Text += " 00";
    return Text + ' ';
  };
  // Size 0x0f means (15 + 1) * 64 KB = 1024 KB. 0x1c sets bits 2 to 4 of the second extension
  // byte: version 2.3 takes them all as reserved, 2.4 knows bit 2. The closing 0x4010 has 01 in
  // its top two bits, for gigabytes, and 16 below them; version 3.0 leaves it out although the
  // bytes are there.
  const std::string Bios = Zeros(5) + "0f" + Zeros(9) + "1c 01 02 03 04 10 40";
  // Family 0xfe refers to the second family field, here 0x0101: version 2.5 does not know that
  // field and calls the family undefined, 2.6 finds ARMv8. Voltage 0x49 sets bit 0 for 5 V and the
  // reserved bits 3 and 6. The characteristics 0x000c are bits 2 and 3.
  const std::string Processor =
      "01 03 fe" + Zeros(10) + "49" + Zeros(6) + "71" + Zeros(9) + "01 04 03 08 0c 00 01 01 05 00 06 00 07 00";
  // 0x83 is type 3, a desktop, with the lock in bit 7. The tails used below start with the count
  // and length of the contained elements: 1 * 2 covers aa bb and leaves 01 as the SKU number,
  // string A, while 1 * 3 takes that byte too and leaves no SKU number.
  const std::string Chassis = "01 83" + Zeros(13);
  struct CASE {
    uint8_t Type;
    std::string Fields;
    uint16_t Version;
    std::string Piece;  // a '$' stands for the end
  };
  // The battery date 0x5d9a has 46 in its top 7 bits, for 1980 + 46 = 2026, then month 12 in 4
  // bits and day 26 in 5. The power supply's 0x11a2 likewise holds 4 for switching, 3 for OK and 4
  // for auto-switch. In type 5, size 0x45 counts as 2^5 = 32 MB for each of 2 slots; where 9 slots
  // are claimed, the output ends with the one whole handle.
  for (auto [Type, Fields, Version, Piece] : std::vector<CASE>{
           {0, Bios, 0x0203, "Byte2:\n Bits 2:7 are reserved for future assignment$"},
           {0, Bios, 0x0204, "Byte2:\nEnable Targeted Content Distribution\n Bits 3:7 are"},
           {0, Bios, 0x0300, "FirmwareMinorRelease: 4$"},
           {0, Bios, 0x0301, "ExtendedBiosSize:  16 GB$"},
           {0, Bios, 0x0301, "BiosSize:  1024 KB\n"},
           {3, Chassis + "01 02 aa bb 01", 0x0207, "Types: Desktop\nChassis Lock present\n"},
           {3, Chassis + "01 02 aa bb 01", 0x0207, "SKUNumber: A$"},
           {3, Chassis + "01 03 aa bb 01", 0x0207, "NumberofPowerCords: 0$"},
           {4, Processor, 0x0203, "PartNumber: A$"},
           {4, Processor, 0x0205, "Family: Undefined processor family and type\n"},
           {4, Processor, 0x0206, "Family: ARMv8\n"},
           {4, Processor, 0x0205, "ThreadCount: 8\nProcessor Characteristics:  64-bit Capable | Multi-Core$"},
           {4, Processor, 0x0300, "ThreadCount2: 7$"},
           {4, Processor, 0x0300,
            " 5V is supported\nError, reserved BIT 3 must be zero\nError, reserved BIT 6 must be zero\n"},
           {4, Processor, 0x0300, "Status:\nError, reserved BIT 5 must be zero\nCPU Socket Populated\nCPU Enabled\n"},
           {5, Zeros(4) + "45" + Zeros(5) + "02 10 00 11 00 08", 0x0201, "32 * 2 = 64 MB\n"},
           {5, Zeros(10) + "02 10 00 11 00 08", 0x0201,
            "Handle2: 0x0011\nMemory Controller Error Correct Capability:\n Single-Bit Error Correcting$"},
           {5, Zeros(10) + "09 10 00 11", 0x0201, "Handle1: 0x0010$"},
           {6, "01 1f", 0x0201, "Bank 1(RAS# 1)$"},
           {9, "01 04 00 00 00 0f 00", 0x0201, " Slot Id: the logical Micro Channel slot number is: 15$"},
           {9, "01 05 00 00 00 10 00", 0x0201, "EISA slot number is: error, not 1-15.$"},
           {9, "01 b6 00 00 00 00 01", 0x0201, "associated with this slot is: 256$"},
           {9, "01 13 00 00 00 00 01", 0x0201, " Slot Id: undefined Slot Id$"},
           {15, Zeros(6) + "02 fe" + Zeros(8) + "80 01 02 17 07", 0x0201,
            "Descriptors 1:\nSystem Event Log Type:  System boot\nEvent Log Variable Data Format Types:  Unused\n"
            "Access Method 2 has not supported$"},
           {22, Zeros(14) + "9a 5d", 0x0202, "SBDS Manufacture Date: 26/12/2026$"},
           {39, Zeros(10) + "a2 11", 0x0203,
            "Type -  Switching\n Status -  OK\nInput Voltage Range Switching -  Auto-switch\n"
            "Power supply is plugged from the wall\nPower supply is present\nPower supply is not hot replaceable$"},
       })
    EXPECT_THAT(FieldsOf(Type, Fields, Version) + '$', HasSubstr(Piece));
}

TEST_F(Smbiosview, ReadsTheEventLogWithinItsArea) {
  // The records have 11, 13 and 11 bytes. In 0x8b the top bit marks the record as read and the
  // rest is its length, 11. Dates are BCD, with 26 for 2026 and 50 for 1950; the second record,
  // whose month and day are 0, shows an error. The third has room for a handle but not for the
  // counter that belongs to its format 3, so the log ends with the handle.
  std::string Log = LogOf(
      "01 8b 26 12 31 23 59 07 01 34 12  02 0d 64 00 00 00 00 00 02 01 00 00 00  03 0b 50 01 02 03 04 05 03 01 00");
  EXPECT_THAT(
      Log, StartsWith("Type 1 log header\nSystem Event Log Header Type1 Format:\nOEM Reserved: 0x1 0x2 0x3 0x4 0x5\n"));
  // The header's bytes count from 01 to 10, so a value read from the wrong offset would show here.
  EXPECT_THAT(Log, HasSubstr("Reserved: 0xD 0xE 0xF\nHeaderRevision: 0x10\n\nSystem Event Log records:\n"));
  EXPECT_THAT(Log, HasSubstr(" 11\nThis record has been read\nDate/Time: 2026/12/31, 23:59:7\n"));
  EXPECT_THAT(Log, HasSubstr("Structure handle = 0x1234\n"));
  EXPECT_THAT(Log, HasSubstr("not been read\nDate/Time: error\n"));
  EXPECT_THAT(Log, HasSubstr("Date/Time: 1950/01/02, 3:4:5\n"));
  EXPECT_THAT(Log, EndsWith("Structure handle = 0x1"));
  EXPECT_THAT(Log, Not(HasSubstr("counter")));

  // Each record has 8 + 5 = 13 bytes, 0x0d, and ends with a little-endian value: 05 00 01 00 is
  // 0x00010005, and 01 01 00 00 sets bits 0 and 8. Type ff behind it ends the log, so nothing may
  // follow the expected text.
  for (auto [Data, Ending] : {std::pair{"05 00 00 00 00", "Undefined Value"},
                              {"05 21 00 00 00", " Fan n (n = 0 to 7) Out of range "},
                              {"05 05 00 01 00", "cooling device is out-of-range"},
                              {"06 00 00 00 80", "OEM assigned\nmultiple-event counter: 0x80000000"},
                              {"04 01 01 00 00", "DWORD:\n Channel 2 Timer error | Keyboard Locked"},
                              {"80 00 00 00 00", "Available for system- and OEM-specific assignments"}})
    EXPECT_THAT(LogOf(std::string{"08 0d 00 00 00 00 00 00 "} + Data + " ff 08"), EndsWith(Ending));
  // A length of 0 would keep a reader on the same record for ever, so the log must end there,
  // without the 01 08 behind it.
  EXPECT_EQ(CountOf(LogOf("01 00 00 00 00 00 00 00 01 08"), "Log Header Len"), 1u);

  // That of a real machine's dump is nowhere in this machine.
  EXPECT_THAT(FieldsOf(15, "00 10 00 00 10 00 03 01 00 00 00 00 00 00 61 ff 00"),
              EndsWith("System Event Log records:"));
}

// The command never goes below SHOW_DETAIL, so the printer is called here.
using SmbiosPrinter = MachineTest;

TEST_F(SmbiosPrinter, LowerLevelsLeaveOutTheNamesAndThenTheFields) {
  // Static, so that the lambda below reaches it without a capture and still converts to a function
  // pointer. It collects the text of both calls, so the outline has to be printed and checked
  // first.
  static std::u16string Printed;
  EFI_SHELL_PARAMETERS_PROTOCOL Parameters{};
  EFI_SHELL_PROTOCOL Shell{.WriteFile = [](auto, size_t*, auto* Text) {
    // The text is taken up to its terminating zero; the size is ignored.
    Printed += static_cast<const char16_t*>(Text);
    return EFI_SUCCESS;
  }};
  ShellProtocol = &Shell;
  ShellParameters = &Parameters;
  ByteView Rest = Mouse;
  SMBIOS_RECORD Record = *TakeSmbiosRecord(Rest);
  ShowSmbiosStructureFields({Record, Smbios::Since(3, 0), SHOW_OUTLINE});
  EXPECT_FALSE(Printed.contains(u"NumberOfButtons"));
  ShowSmbiosStructureFields({Record, Smbios::Since(3, 0), SHOW_NORMAL});
  // This level prints the raw values 0x3 and 0xA2 where the command gave Mouse and USB.
  EXPECT_TRUE(Printed.ends_with(u"Type: 0x3\r\nPointing Device - Interface:0xA2\r\nNumberOfButtons: 5\r\n"));
  // Both protocol pointers refer to locals of this test and must not stay in use after it returns.
  ReleaseShellLibraryProtocols();
}

}  // namespace
