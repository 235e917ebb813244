// The viewers against independent readers: the same dump through smbiosview and dmidecode, and through pci and lspci.
#include <random>
#include <set>

#include "firmware/host/pci/pci_machine.h"
#include "platform/uefi/smbios.h"
#include "tests/fixture/process/fixture.h"
#include "tests/shell/debug/viewers/viewer_test.h"

namespace {

// The pieces behind each mark.
std::vector<std::string> SplitAt(const std::string& Text, const std::string& Mark) {
  std::vector<std::string> Pieces;
  // Text before the first mark is dropped, so there are as many pieces as marks: "aXbXc" split at
  // X gives b and c. For the last piece At is npos, and npos - Start is so large that substr takes
  // all the rest.
  for (size_t At = Text.find(Mark); At != std::string::npos;) {
    size_t Start = At + Mark.size();
    At = Text.find(Mark, Start);
    Pieces.push_back(Text.substr(Start, At - Start));
  }
  return Pieces;
}

// Its letters and digits, in lower case.
std::string Squeeze(const std::string& Text) {
  std::string Kept;
  for (char Character : Text)
    if (std::isalnum(Character)) Kept += std::tolower(Character);
  return Kept;
}

// Tells whether the words of Other occur in Text, in whatever order, case and punctuation. They
// are sought in the squeezed text, so "Wake-up" is found in "Wakeup" as "wake" and "up".
bool HasWordsOf(const std::string& Text, const std::string& Other) {
  std::string Spaced = Other;
  std::ranges::replace_if(Spaced, [](char Character) { return !std::isalnum(Character); }, ' ');
  std::istringstream Words{Spaced};
  for (std::string Word; Words >> Word;)
    if (!Squeeze(Text).contains(Squeeze(Word))) return false;
  // An empty Other has no word that could be missing from Text, so without this check a blank
  // value would agree with everything.
  return !Squeeze(Other).empty();
}

// The tests give one dump to the hosted shell and to a Linux tool, cut both outputs into a piece
// for each structure or function, and compare the pieces pair by pair.
class Peers : public ProcessTest {
 protected:
  std::string Output(const COMMAND_WORDS& Words) {
    PROGRAM_RUN Ran = RunProgram(Words);
    EXPECT_EQ(Ran.ExitStatus, 0) << Words[0] << ": " << Ran.Errors;
    return Ran.Output;
  }

  std::string RunShell(const std::string& Option, const std::string& Dump, const std::string& Script) {
    // The script lies in the directory handed to the shell and is started from fs0:; a second call
    // replaces it. Echo is off so that the commands do not mix with the output that is split
    // later.
    PutFile("work/view.nsh", "@echo -off\n" + Script);
    return Output(Command(MACHINE::Hosted, {Option, Dump, "--dir", PathOf("work"), "--net", "none", "--", "-nostartup",
                                            "-nomap", "-noversion", "-exit", "fs0:\\view.nsh"}));
  }

  struct VIEWS {
    std::vector<std::string> Ours, Theirs;  // a text for each structure
  };

  VIEWS ViewStructures(const BYTES& Structures) {
    // Both programs also show the end-of-table structure, type 127, so callers expect one piece
    // more than the structures they passed.
    BYTES Table = Structures + Structure(127, 0xFEFF, {});
    SMBIOS_TABLE_3_0_ENTRY_POINT Entry{{'_', 'S', 'M', '3', '_'}, 0, sizeof Entry, 3, 1, 1, 1, 0,
                                       uint32_t(Table.size()),    32};
    std::string File{reinterpret_cast<char*>(&Entry), sizeof Entry};
    // The bytes of the entry point have to sum to 0 modulo 256, so each is subtracted from the
    // checksum byte, which starts as 0. The loop runs over a copy because it changes File.
    for (char Byte : std::string{File})
      File[offsetof(SMBIOS_TABLE_3_0_ENTRY_POINT, EntryPointStructureChecksum)] -= Byte;
    // Zeros fill the file up to the address that the entry point names, so that the table begins
    // exactly there.
    File.resize(Entry.TableAddress);
    std::string Path = PutFile("smbios.bin", File.append(Table.begin(), Table.end()));
    // Each mark opens a structure's section in that program's output, so pieces with the same
    // index belong to the same structure.
    return {SplitAt(RunShell("--smbios", Path, "smbiosview"), "Structure Handle: "),
            SplitAt(Output({"/usr/sbin/dmidecode", "--from-dump", Path}), "\nHandle 0x")};
  }
};

constexpr size_t FieldsSize = 0x30;  // enough for every type

// One enumerated field of a structure, with the labels before its name in both outputs. Values
// from 0 to Last are tried: for the wake-up type that is ten values, of which 8 have names, so two
// have to come out as undefined.
struct ENUMERATION {
  uint8_t Type, Offset;
  // A leading tab or dash keeps a short label such as Type: from matching inside a longer one.
  const char *Ours, *Theirs;
  size_t Names;  // that we have
  uint8_t Last;
  std::set<int> WordedApart = {};  // where dmidecode departs from the standard's wording
  // The position of the field's lowest bit, for a field that does not start at bit 0. With 5,
  // value 3 is stored as 60 hexadecimal.
  uint8_t Shift = 0;
};

const ENUMERATION Enumerations[] = {
    {1, 0x18, "Wakeup Type:", "Wake-up Type:", 8, 9},
    {2, 0x0D, "Board Type:", "\tType:", 13, 14},
    {3, 0x05, "Chassis Types:", "\tType:", 36, 40, {0x1D}},
    {3, 0x0B, "Thermal state System Enclosure or Chassis Status:", "Thermal State:", 6, 7},
    {3, 0x0C, "Security Status:", "Security Status:", 5, 6},
    {4, 0x05, "Processor Type:", "\tType:", 6, 7},
    {4, 0x06, "Processor Family:", "Family:", 198, 0xFD, {0x05, 0x06}},
    {4, 0x19, "Upgrade:", "Upgrade:", 56, 0x40, {0x24}},
    {5, 0x04, "DetectMethod:", "Detecting Method:", 8, 9},
    {5, 0x07, "Current Memory Controller Interleave Support:", "Current Interleave:", 7, 8},
    {7, 0x10, "Correcting Type:", "Correction Type:", 6, 7},
    {7, 0x11, "System Cache Type:", "System Type:", 5, 6},
    {7, 0x12, "Associativity:", "Associativity:", 14, 15},
    {8, 0x07, "External Port Connector Type:", "External Connector Type:", 41, 0xFF},
    {8, 0x08, "Port Type:", "Port Type:", 37, 0xFF},
    {9, 0x05, "Slot Type:", "\tType:", 58, 0xB7, {0x08, 0x1F, 0x20}},
    {9, 0x07, "Current Usage:", "Current Usage:", 4, 5},
    {9, 0x08, "Slot Length:", "Length:", 4, 5},
    {16, 0x04, "Location:", "Location:", 14, 0xA4},
    {16, 0x05, "Use:", "Use:", 7, 8},
    {16, 0x06, "Correction Types:", "Correction Type:", 7, 8},
    {17, 0x0E, "Form Factor:", "Form Factor:", 15, 16},
    {17, 0x12, "- Type:", "\tType:", 27, 0x20},
    {18, 0x04, "- Type:", "\tType:", 14, 15},
    {18, 0x05, "granularity:", "Granularity:", 4, 5},
    {18, 0x06, "Operation:", "Operation:", 5, 6},
    {21, 0x04, "- Type:", "\tType:", 7, 8},
    {21, 0x05, "Interface:", "Interface:", 11, 0xA3, {0x06}},
    {22, 0x09, "Device Chemistry:", "Chemistry:", 8, 9},
    {26, 0x05, "Location:", "Location:", 11, 12},
    {27, 0x06, "- Type:", "\tType:", 11, 0x12},
    {29, 0x05, "Status:", "Status:", 6, 7, {}, 5},
    {34, 0x05, "Device Type:", "\tType:", 13, 14, {0x0A}},
    {34, 0x0A, "Address Type:", "Address Type:", 5, 6},
    {37, 0x04, "Channel Type:", "\tType:", 4, 5},
    {41, 0x05, "Device Type:", "\tType:", 10, 11},
};

// One of the two is often briefer, so it is enough that the other has all of its words.
TEST_F(Peers, DmidecodeGivesTheSameNames) {
  BYTES Table;
  uint16_t Count = 0;
  for (const ENUMERATION& Field : Enumerations) {
    for (int Value = 0; Value <= Field.Last; ++Value) {
      // Fields leaves out the four-byte header, so an offset less 4 is its index here. Offset 19
      // gives index 15 hexadecimal, which lies outside the shorter size of 14 and inside the
      // longer one of 18.
      BYTES Fields(Field.Offset < 0x10 && Field.Type != 4 ? 0x14 : 0x18);
      if (Field.Type == 9) Fields[0x06 - 4] = 1;   // else the width comes before the type
      if (Field.Type == 17) Fields[0x0C - 4] = 1;  // else no module is installed
      Fields[Field.Offset - 4] = Value << Field.Shift;
      BYTES Next = Structure(Field.Type, Count++, Fields);
      Table.insert(Table.end(), Next.begin(), Next.end());
    }
  }
  auto [Ours, Theirs] = ViewStructures(Table);
  ASSERT_EQ(Ours.size(), Count + 1u);
  ASSERT_EQ(Theirs.size(), Count + 1u);

  // Steps through the pieces in the order in which the loops above built the structures, so both
  // pairs of loops must stay alike. It is raised in the loop header, where the continue statements
  // cannot skip it.
  size_t Index = 0;
  for (const ENUMERATION& Field : Enumerations) {
    size_t Names = 0;
    for (int Value = 0; Value <= Field.Last; ++Value, ++Index) {
      std::string Our = Between(Ours[Index], Field.Ours), Their = Between(Theirs[Index], Field.Theirs);
      // An undefined value is left out of the count, while one that is worded apart still counts
      // as a name although its text is not compared.
      if (Our.contains("Undefined")) continue;
      ++Names;
      if (Field.WordedApart.contains(Value)) continue;
      EXPECT_TRUE(HasWordsOf(Our, Their) || HasWordsOf(Their, Our))
          << Field.Ours << " 0x" << HexText(Value) << " is '" << Our << "', and there '" << Their << "'";
    }
    // Notices a name that was lost or added, which the comparison above cannot see because it
    // skips undefined values.
    EXPECT_EQ(Names, Field.Names) << Field.Ours;
  }
}

// A structure type and the lines whose values must agree. A type may be listed only once, since
// the test also uses it as the handle.
struct SHARED_FIELDS {
  uint8_t Type;
  std::vector<std::pair<std::string, std::string>> Labels;  // ours and theirs
};

// Strings, and numbers that both give in the same unit.
const SHARED_FIELDS SharedFields[] = {
    {0, {{"Vendor", "Vendor"}, {"BiosVersion", "Version"}, {"BiosReleaseDate", "Release Date"}}},
    {1,
     {{"Manufacturer", "Manufacturer"},
      {"ProductName", "Product Name"},
      {"Version", "Version"},
      {"SerialNumber", "Serial Number"},
      {"SKUNumber", "SKU Number"},
      {"Family", "Family"}}},
    {2,
     {{"ProductName", "Product Name"},
      {"AssetTag", "Asset Tag"},
      {"LocationInChassis", "Location In Chassis"},
      {"ChassisHandle", "Chassis Handle"}}},
    {3,
     {{"Version", "Version"},
      {"AssetTag", "Asset Tag"},
      {"Height", "Height"},
      {"NumberofPowerCords", "Number Of Power Cords"}}},
    {4,
     {{"SocketDesignation", "Socket Designation"},
      {"ProcessorManufacture", "Manufacturer"},
      {"ProcessorVersion", "Version"},
      {"ExternalClock", "External Clock"},
      {"MaxSpeed", "Max Speed"},
      {"CurrentSpeed", "Current Speed"},
      {"L1CacheHandle", "L1 Cache Handle"},
      {"L3CacheHandle", "L3 Cache Handle"},
      {"PartNumber", "Part Number"},
      {"CoreCount", "Core Count"},
      {"EnabledCoreCount", "Core Enabled"},
      {"ThreadCount", "Thread Count"}}},
    {6, {{"SocketDesignation", "Socket Designation"}, {"CurrentSpeed", "Current Speed"}}},
    {7, {{"SocketDesignation", "Socket Designation"}, {"CacheSpeed", "Speed"}}},
    {8,
     {{"InternalReferenceDesignator", "Internal Reference Designator"},
      {"ExternalReferenceDesignator", "External Reference Designator"}}},
    {13, {{"InstallableLanguages", "Installable Languages"}, {"CurrentLanguages", "Currently Installed Language"}}},
    {15,
     {{"LogAreaLength", "Area Length"},
      {"LogHeaderStartOffset", "Header Start Offset"},
      {"LogDataStartOffset", "Data Start Offset"},
      {"LogChangeToken", "Change Token"}}},
    {16,
     {{"MemoryErrorInformationHandle", "Error Information Handle"}, {"NumberOfMemoryDevices", "Number Of Devices"}}},
    {17,
     {{"MemoryArrayHandle", "Array Handle"},
      {"TotalWidth", "Total Width"},
      {"DataWidth", "Data Width"},
      {"DeviceSet", "Set"},
      {"DeviceLocator", "Locator"},
      {"BankLocator", "Bank Locator"},
      {"Speed", "Speed"},
      {"Manufacturer", "Manufacturer"},
      {"PartNumber", "Part Number"},
      {"ConfiguredMemoryClockSpeed", "Configured Memory Speed"}}},
    {18,
     {{"VendorSyndrome", "Vendor Syndrome"},
      {"MemoryArrayErrorAddress", "Memory Array Address"},
      {"DeviceErrorAddress", "Device Address"},
      {"ErrorResolution", "Resolution"}}},
    {19, {{"MemoryArrayHandle", "Physical Array Handle"}, {"PartitionWidth", "Partition Width"}}},
    {20,
     {{"MemoryDeviceHandle", "Physical Device Handle"},
      {"MemoryArrayMappedAddressHandle", "Memory Array Mapped Address Handle"},
      {"PartitionRowPosition", "Partition Row Position"},
      {"InterleavedDataDepth", "Interleaved Data Depth"}}},
    {22,
     {{"Location", "Location"},
      {"DeviceName", "Name"},
      {"DesignVoltage", "Design Voltage"},
      {"SBDSVersionNumber", "SBDS Version"},
      {"OEMSpecific", "OEM-specific Information"}}},
    {27,
     {{"TemperatureProbeHandle", "Temperature Probe Handle"},
      {"CoolingUnitGroup", "Cooling Unit Group"},
      {"NominalSpeed", "Nominal Speed"},
      {"Description", "Description"}}},
    {28, {{"Description", "Description"}, {"OEMDefined", "OEM-specific Information"}}},
    {33,
     {{"MemoryArrayErrorAddress", "Memory Array Address"},
      {"DeviceErrorAddress", "Device Address"},
      {"ErrorResolution", "Resolution"}}},
    {35, {{"ManagementDeviceHandle", "Management Device Handle"}, {"ThresholdHandle", "Threshold Handle"}}},
    {36,
     {{"UpperThresholdNonCritical", "Upper Non-critical Threshold"},
      {"LowerThresholdCritical", "Lower Critical Threshold"},
      {"UpperThresholdNonRecoverable", "Upper Non-recoverable Threshold"}}},
    {39,
     {{"PowerUnitGroup", "Power Unit Group"},
      {"DeviceName", "Name"},
      {"RevisionLevel", "Revision"},
      {"MaxPowerCapacity", "Max Power Capacity"},
      {"InputCurrentProbeHandle", "Input Current Probe Handle"}}},
    {41, {{"ReferenceDesignation", "Reference Designation"}, {"DeviceTypeInstance", "Type Instance"}}},
    {43, {{"Description", "Description"}, {"OemDefined", "OEM-specific Information"}}},
};

// Every byte holds its own offset and names a string of its own, so that a wrong place or width shows.
TEST_F(Peers, DmidecodeReadsTheSameValues) {
  BYTES Table, Fields;
  std::vector<std::string> Strings;
  // The byte at offset 7 holds 7, so a byte there reads 7, a word at 6 reads 0706, and a string
  // reference at 7 gives Text7. The strings are numbered from 1 to 2F, which covers the highest
  // byte stored.
  for (size_t Offset = 4; Offset < FieldsSize; ++Offset) Fields.push_back(Offset);
  for (size_t Number = 1; Number < FieldsSize; ++Number) Strings.push_back("Text" + std::to_string(Number));
  for (const auto& [Type, Labels] : SharedFields) Table = Table + Structure(Type, Type, Fields, Strings);
  auto [Ours, Theirs] = ViewStructures(Table);
  ASSERT_EQ(Ours.size(), std::size(SharedFields) + 1);
  ASSERT_EQ(Theirs.size(), Ours.size());

  // Numbers are compared by value, since one program may print hexadecimal and the other decimal.
  // Base 0 goes by the prefix and the conversion stops before a unit, so 0x0706 and 1798 MHz both
  // become 706. Text that does not start with a digit stays as it is.
  auto Value = [](const std::string& Text) {
    return std::isdigit(Text[0]) ? HexText(std::stoull(Text, nullptr, 0)) : Text;
  };
  // The line end before our labels and the tab before theirs anchor them, so Version does not
  // match inside BiosVersion.
  for (size_t Index = 0; Index < std::size(SharedFields); ++Index)
    for (const auto& [Our, Their] : SharedFields[Index].Labels)
      EXPECT_EQ(Value(Between(Ours[Index], '\n' + Our + ": ")), Value(Between(Theirs[Index], '\t' + Their + ": ")))
          << "type " << int{SharedFields[Index].Type} << ", " << Our;
}

// Flags of one register. Ours show 1 or 0 after the label, lspci a plus or minus after the name.
struct SHARED_FLAGS {
  std::string Register;                                     // as lspci calls it
  std::vector<std::pair<std::string, std::string>> Labels;  // ours and theirs
};

// Our labels are the ends of longer ones, and the bit number keeps them distinct, as in
// Capable(19): and Capable(20):. One name may occur in several registers of lspci, as Surprise
// does, so it is looked up from the register's heading on.
const SHARED_FLAGS SharedFlags[] = {
    {"Control:",
     {{"I/O space access enabled:", "I/O"},
      {"Memory space access enabled:", "Mem"},
      {"Bus master enabled:", "BusMaster"},
      {"invalidate:", "MemWINV"},
      {"stepping:", "Stepping"},
      {"SERR# driver enabled:", "SERR"},
      {"transact...:", "FastB2B"}}},
    {"Status:",
     {{"66MHz Capable:", "66MHz"},
      {"Data Parity Error:", "ParErr"},
      {"Signaled Target Abort:", ">TAbort"},
      {"Received Master Abort:", "<MAbort"},
      {"Detected Parity Error:", "<PERR"}}},
    {"DevCap:", {{"Role-based Error Reporting(15):", "RBE"}}},
    {"DevCtl:",
     {{"Reporting Enable(0):", "CorrErr"},
      {"Request Reporting Enable(3):", "UnsupReq"},
      {"Ordering(4):", "RlxdOrd"},
      {"Tag Field Enable(8):", "ExtTag"},
      {"PM Enable(10):", "AuxPwr"},
      {"No Snoop(11):", "NoSnoop"}}},
    {"DevSta:",
     {{"Non-Fatal Error Detected(1):", "NonFatalErr"}, {"Power Detected(4):", "AuxPwr"}, {"Pending(5):", "TransPend"}}},
    {"LnkCap:",
     {{"Management(18):", "ClockPM"},
      {"Capable(19):", "Surprise"},
      {"Capable(20):", "LLActRep"},
      {"Capability(21):", "BwNot"}}},
    {"LnkCtl:",
     {{"Link Disable(4):", "Disabled"},
      {"Clock Configuration(6):", "CommClk"},
      {"Synch(7):", "ExtSynch"},
      {"Width Disable(9):", "AutWidDis"},
      {"Interrupt Enable(11):", "AutBWInt"}}},
    {"LnkSta:",
     {{"Training(11):", "Train"},
      {"Configuration(12):", "SlotClk"},
      {"Active(13):", "DLActive"},
      {"Status(15):", "ABWMgmt"}}},
    {"SltCap:",
     {{"Button Present(0):", "AttnBtn"},
      {"Indicator Present(4):", "PwrInd"},
      {"Surprise(5):", "Surprise"},
      {"Capable(6):", "HotPlug"},
      {"Present(17):", "Interlock"},
      {"Support(18):", "NoCompl"}}},
    {"SltCtl:",
     {{"Fault Detected Enable(1):", "PwrFlt"},
      {"Interrupt Enable(5):", "HPIrq"},
      {"Control(11):", "Interlock"},
      {"Changed Enable(12):", "LinkChg"}}},
    {"SltSta:", {{"Pressed(0):", "AttnBtn"}, {"Completed(4):", "CmdCplt"}, {"Changed(8):", "LinkState"}}},
    {"RootCtl:",
     {{"Fatal Error Enable(2):", "ErrFatal"},
      {"PME Interrupt Enable(3):", "PMEIntEna"},
      {"Visibility Enable(4):", "CRSVisible"}}},
    {"RootCap:", {{"Visibility(0):", "CRSVisible"}}},
    {"RootSta:", {{"PME Status(16):", "PMEStatus"}, {"PME Pending(17):", "PMEPending"}}},
};

// A root port with a slot, a serial number, and random values in all else.
std::string RandomRootPort(size_t Device, std::mt19937& Random) {
  // The random bytes come first and the fixed ones are laid over them. These 110 hexadecimal bytes
  // cover the plain space and the serial number capability at 100; the resize below fills the rest
  // with zeros.
  BYTES Space(0x110);
  for (uint8_t& Byte : Space) Byte = Random();
  auto Put = [&](size_t Offset, const char* Text) { std::ranges::copy(Hex(Text), Space.begin() + Offset); };
  // Only the capability list bit is forced, so the other bits of this byte stay random and still
  // get compared.
  Space[0x06] |= 0x10;
  Put(0x0A, "04 06 00 00 01");
  Put(0x18, "00 00 00");
  Put(0x34, "40");
  // The register reads 0141: version 1, port type 4 for a root port, and bit 8 for a slot, so that
  // the slot fields are shown.
  Put(0x40, "10 00 41 01");
  Put(0x100, "03 00 01 00");
  // These are three-bit fields in which 6 and 7 are reserved. Both values need the two upper bits,
  // so clearing one is enough: bit 2 at 44 for field 2:0, bit 6 at 48 for 7:5, and bit 6 at 49 for
  // 14:12.
  for (size_t Offset : {0x44, 0x48, 0x49}) Space[Offset] &= 0b1011'1011;  // sizes that exist
  Space.resize(PciExpressSpaceSize);

  auto Two = [](size_t Value) { return (Value < 16 ? "0" : "") + HexText(Value); };
  std::string Text = "00:" + Two(Device) + ".0 Port";
  for (size_t Offset = 0; Offset < Space.size(); ++Offset)
    Text += (Offset % 16 == 0 ? '\n' + Two(Offset) + ": " : " ") + Two(Space[Offset]);
  return Text + "\n\n";
}

void CompareFunction(const std::string& Ours, const std::string& Theirs) {
  // Takes the first word after the label, so a unit or an explanation behind it is dropped.
  auto Our = [&](const std::string& Label) {
    std::string Word;
    std::istringstream{Between(Ours, Label)} >> Word;
    return Squeeze(Word);
  };
  auto Their = [&](const std::string& Register, const std::string& Label) {
    std::string Rest = Between(Theirs, '\t' + Register, "$");
    // lspci spreads a register over several lines and sets commas between some entries. Once these
    // are all spaces, a label with a space before it matches only at the start of a name, and its
    // value runs to the next space.
    std::ranges::replace_if(Rest, [](char Character) { return std::isspace(Character) || Character == ','; }, ' ');
    // Link control can begin with "ASPM Disabled;", which would be taken for the flag Disabled, so
    // the search then starts at the semicolon.
    return Between(Rest.substr(Rest.starts_with(" ASPM Disabled") ? Rest.find(';') : 0), ' ' + Label, " ");
  };
  // Both readings are checked in one string: 1 must go with a plus and 0 with a minus. If ours is
  // neither, for example empty, the comparison fails too, because only 1+ and 0- are accepted.
  for (const auto& [Register, Labels] : SharedFlags)
    for (const auto& [Label, Flag] : Labels)
      EXPECT_EQ(Our(Label) + Their(Register, Flag).front(), Our(Label) == "1" ? "1+" : "0-") << Register << ' ' << Flag;

  EXPECT_THAT(Theirs, HasSubstr(Our("Vendor ID(0):") + ':' + Our("Device ID(2):")));
  EXPECT_EQ(Our("Max_Payload_Size Supported(2:0):"), Their("DevCap:", "MaxPayload "));
  EXPECT_EQ(Our("Max_Payload_Size(7:5):"), Their("DevCtl:", "MaxPayload "));
  EXPECT_EQ(Our("Max_Read_Request_Size(14:12):"), Their("DevCtl:", "MaxReadReq "));
  EXPECT_EQ(Our("Maximum Link Width(9:4):"), Their("LnkCap:", "Width "));
  EXPECT_EQ(Our("Negotiated Link Width(9:4):"), Their("LnkSta:", "Width "));
  // Ours is hexadecimal and lspci's is decimal, so 1f has to become 31.
  EXPECT_EQ(std::to_string(std::stoi(Our("Port Number(31:24):"), nullptr, 16)), Their("LnkCap:", "Port #"));
  EXPECT_EQ(Our("(RCB)(3):"), Their("LnkCtl:", "RCB "));
  EXPECT_EQ(Our("Physical Slot Number(31:19):"), Their("SltCap:", "Slot #"));
  EXPECT_EQ(Our("PME Requester ID(15:0):"), "0x" + Their("RootSta:", "ReqID "));
  EXPECT_EQ(Our("    SerialNumber"), Squeeze(Between(Theirs, "Device Serial Number")));
}

TEST_F(Peers, LspciReadsTheSameRegisters) {
  constexpr size_t Ports = 16;
  // A fixed seed, and an engine whose numbers the C++ standard lays down, give the same ports on
  // each run.
  std::mt19937 Random{11};
  std::string Dump, Script;
  for (size_t Device = 0; Device < Ports; ++Device) {
    Dump += RandomRootPort(Device, Random);
    // One command per device, in the order of the dump, lets the pieces of both outputs pair up by
    // index.
    Script += "pci 0 " + HexText(Device) + " -i\n";
  }
  // What lspci itself writes is what the machine is given.
  std::string Theirs = Output({"/usr/bin/lspci", "-F", PutFile("made.txt", Dump), "-D", "-n", "-vv", "-xxxx"});
  auto OurFunctions = SplitAt(RunShell("--pci", PutFile("pci.txt", Theirs), Script), "PCI Segment");
  // The option -D makes lspci write the segment even when it is 0, so this mark stands before each
  // function.
  auto TheirFunctions = SplitAt(Theirs, "0000:00:");
  ASSERT_EQ(OurFunctions.size(), Ports);
  ASSERT_EQ(TheirFunctions.size(), Ports);
  for (size_t Device = 0; Device < Ports; ++Device) {
    SCOPED_TRACE("device " + HexText(Device));
    CompareFunction(OurFunctions[Device], TheirFunctions[Device]);
  }
}

}  // namespace
