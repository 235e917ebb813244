// dmpstore and setvar.
#include "platform/base/variable.h"
#include "tests/fixture/shell_test.h"

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

constexpr EFI_GUID Vendor = "12345678-1234-1234-1234-123456789ABC"_guid;
const std::string VendorText = "12345678-1234-1234-1234-123456789ABC";
const std::string GlobalText = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
const std::string Ours = " -guid " + VendorText;

// The variable "A" with the attributes 3 and the data "hi". The checksum is zlib's.
const std::string RecordOfA =
    "\4\0\0\0\2\0\0\0A\0\0\0\x78\x56\x34\x12\x34\x12\x34\x12\x12\x34\x12\x34\x56\x78\x9A\xBC\3\0\0\0hi\x3D\xFC\x59\xB3"s;

class Variables : public ShellTest {
 protected:
  void Put(StringView Name, std::string_view Data, uint32_t Attributes = VolatileVariable) {
    ASSERT_OK(WriteVariable(Name, Vendor, Attributes, BytesOf(Data)));
  }

  std::string Stored(StringView Name, uint32_t* Attributes = nullptr) {
    auto Data = ReadVariable(Name, Vendor, Attributes);
    return Data ? std::string{Data->begin(), Data->end()} : "(none)";
  }

  static std::string Heading(const std::string& Attributes, const std::string& Name, const std::string& Size) {
    return "Variable " + Attributes + " '" + VendorText + ":" + Name + "' DataSize = 0x" + Size + "\n";
  }

  // With another checksum, that suits its changed bytes.
  static std::string Resealed(std::string Record) {
    uint32_t Checksum = 0;
    EXPECT_OK(BootServices->CalculateCrc32(Record.data(), Record.size() - sizeof Checksum, &Checksum));
    memcpy(&Record[Record.size() - sizeof Checksum], &Checksum, sizeof Checksum);
    return Record;
  }
};

TEST_F(Variables, SetvarAssemblesEveryFormOfItem) {
  for (auto [Items, Data] : std::initializer_list<std::pair<std::string, std::string>>{
           {"=0x1", "\1"},
           {"=0X123", "\x23\1"},
           {"=0x00001", "\1\0\0\0"s},
           {"=0x100000002", "\2\0\0\0\1\0\0\0"s},
           {"=H0aFF", "\x0A\xFF"},
           {"=abcd", "\xAB\xCD"},
           {"=abc", "abc"},
           {"=S\"a b\" =0x21 =", "a b!"},
           {"=Lé", "\xE9\0"s},
           {"=PPci(1,2)", "\1\1\6\0\2\1\x7F\xFF\4\0"s},
           {"=--Pci(1,2),Pci(3,4)", "\1\1\6\0\2\1\x7F\1\4\0\1\1\6\0\4\3\x7F\xFF\4\0"s},
           {"=", "(none)"}}) {
    EXPECT_EQ(Run("setvar A -bs" + Ours + " " + Items), "") << Items;
    EXPECT_EQ(Stored(u"A"), Data) << Items;
  }
}

TEST_F(Variables, SetvarChangesNothingWhenAnItemIsBad) {
  Put(u"A", "old");
  const std::string NotSet = "setvar: Unable to set - " + VendorText + " - A\n";
  for (std::string Item : {"0x", "0xG", "0x00000000000000001", "H123", "HZZ", "P", "S€"})
    EXPECT_EQ(Run("setvar A" + Ours + " =01 =" + Item), "setvar: Invalid argument - '" + Item + "'\n" + NotSet);
  EXPECT_EQ(Run("setvar A" + Ours + " 01"), "setvar: Invalid argument - '01'\n" + NotSet);
  EXPECT_EQ(
      Run("setvar A" + Ours + " =PPci(x)"),
      "setvar: DevicePathFromText conversion was not successful.\nsetvar: Invalid argument - 'PPci(x)'\n" + NotSet);
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
  EXPECT_EQ(Stored(u"A"), "old");
}

TEST_F(Variables, SetvarGivesAttributesOnlyToANewVariable) {
  Run("setvar A -nv -rt =01" + Ours);
  Run("setvar A -bs =0aff" + Ours);
  uint32_t Attributes = 0;
  EXPECT_EQ(Stored(u"A", &Attributes), "\x0A\xFF");
  EXPECT_EQ(Attributes, LastingVariable);
  EXPECT_EQ(Run("setvar A" + Ours), VendorText + " - A - 0002 Bytes\n0A FF \n");
  EXPECT_EQ(Run("setvar A"), "setvar: Unable to get - " + GlobalText + " - A\n");
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
}

TEST_F(Variables, BadLinesAreRefusedBeforeAnythingIsTouched) {
  PutFolder("dir");
  for (auto [Line, Complaint] : std::initializer_list<std::pair<std::string, std::string>>{
           {"setvar", "Too few arguments."},
           {"setvar -bs -BS", "Duplicate flag - '-BS'"},
           {"setvar A" + Ours + "0", "Invalid argument - '" + VendorText + "0'"},
           {"dmpstore a b", "Too many arguments."},
           {"dmpstore -all" + Ours, "Flags conflict with - '-all' and '-guid'"},
           {"dmpstore -s new -l b", "Flags conflict with - '-l' and '-s'"},
           {"dmpstore -s new -d", "Flags conflict with - '-l or -s' and '-d'"},
           {"dmpstore -l a -sfo", "Flags conflict with - '-l or -s' and '-sfo'"},
           {"dmpstore -d -guid", "Missing argument for flag - '-guid'"},
           {"dmpstore -s", "Missing argument for flag - '-s'"},
           {"dmpstore -s dir", "The file 'dir' is a directory."},
           {"dmpstore -l dir", "The file 'dir' is a directory."},
           {"dmpstore -l new", "Cannot open file - 'new'"}}) {
    EXPECT_EQ(Run(Line), Line.substr(0, Line.find(' ')) + ": " + Complaint + "\n");
    EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER) << Line;
  }
}

TEST_F(Variables, DmpstoreListsMatchesLastFirst) {
  Put(u"Apple", "%H", 3);
  Put(u"Pear", "x");
  Put(u"Apricot", "\xAB", LastingVariable);
  EXPECT_EQ(Words(Run("dmpstore ap*" + Ours)), Words(Heading("NV+RT+BS", "Apricot", "01") + "00000000: AB *.*\n" +
                                                     Heading("NV+BS", "Apple", "02") + "00000000: 25 48 *%H*"));
  EXPECT_EQ(Run("dmpstore -all Apple -sfo"),
            "ShellCommand,\"dmpstore\"\nVariableInfo,\"Apple\",\"" + VendorText + "\",\"0x3\",\"0x2\",\"2548\"\n");
  ASSERT_OK(Protocol().RegisterGuidName(&Vendor, u"Orchard"));
  EXPECT_THAT(Run("dmpstore -all Pear"), HasSubstr("Variable RT+BS 'Orchard:Pear' DataSize = 0x01\n"));
}

TEST_F(Variables, LongDataIsShownWhole) {
  Put(u"A", std::string(4500, '\x11'));
  Run("dmpstore A -sfo" + Ours + " >a listed");
  EXPECT_THAT(FileContent("listed"), HasSubstr('"' + std::string(9000, '1') + "\"\r\n"));
  EXPECT_EQ(std::ranges::count(Run("setvar A" + Ours), ' '), 4500 + 5);
}

TEST_F(Variables, DmpstoreSaysWhatDidNotMatch) {
  const std::string None = "dmpstore: No matching variables found. ";
  const std::string Header = "ShellCommand,\"dmpstore\"\n";
  for (auto [Options, Output] : std::initializer_list<std::pair<std::string, std::string>>{
           {" A -sfo", Header + None + "Guid " + GlobalText + ", Name A\n"},
           {" A -all", None + "Name A\n"},
           {Ours, None + "Guid " + VendorText + "\n"},
           {" A -all -sfo", Header + "VariableInfo,\"A\",\"\",\"\",\"\",\"\"\n"},
           {Ours + " -sfo", Header + "VariableInfo,\"\",\"" + VendorText + "\",\"\",\"\",\"\"\n"}}) {
    EXPECT_EQ(Run("dmpstore" + Options), Output);
    EXPECT_EQ(LastError(), SHELL_NOT_FOUND) << Options;
  }
}

TEST_F(Variables, DmpstoreSavesDeletesAndLoads) {
  Put(u"B", "second");
  Put(u"A", "hi", 3);
  PutFile("saved", std::string(500, 'x'));
  const std::string Headings = Heading("NV+BS", "A", "02") + Heading("RT+BS", "B", "06");
  EXPECT_EQ(Run("dmpstore -s saved" + Ours), "Save variable to file: saved.\n" + Headings);
  EXPECT_THAT(FileContent("saved"), testing::AllOf(testing::StartsWith(RecordOfA), testing::SizeIs(38 + 42)));

  EXPECT_EQ(Run("dmpstore -d A" + Ours), "Delete variable '" + VendorText + ":A': Success\n");
  EXPECT_THAT(Run("dmpstore -d -sfo" + Ours), HasSubstr("VariableInfo,\"B\",\"" + VendorText + "\",\"\",\"\",\"\"\n"));
  EXPECT_THAT(Run("dmpstore -l saved"), HasSubstr("No matching variables found."));
  Run("dmpstore -l saved -all b");
  EXPECT_EQ(Stored(u"A") + Stored(u"B"), "(none)second");
  EXPECT_EQ(Run("dmpstore -l saved -all"), "Load and set variables from file: saved.\n" + Headings);
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_EQ(Stored(u"A"), "hi");
}

TEST_F(Variables, ADamagedFileSetsNothing) {
  auto Changed = [](size_t Offset, const std::string& New) {
    return std::string{RecordOfA}.replace(Offset, New.size(), New);
  };
  for (const std::string& Tail : {RecordOfA.substr(0, 37), "\4"s, Changed(32, "ho"), Resealed(Changed(10, "B")),
                                  Resealed(Changed(0, "\xFF\xFF\xFF\xFF\7"))}) {
    PutFile("saved", RecordOfA + Tail);
    EXPECT_EQ(Run("dmpstore -all -l saved"),
              "Load and set variables from file: saved.\ndmpstore: Incorrect file format.\n");
    EXPECT_EQ(LastError(), SHELL_VOLUME_CORRUPTED);
    EXPECT_EQ(Stored(u"A"), "(none)");
  }
}

TEST_F(Variables, AVariableThatIsRefusedFailsTheCommandButNotTheOthers) {
  PutFile("saved", Resealed(std::string{RecordOfA}.replace(8, 1, "B").replace(28, 1, "\1")) + RecordOfA);
  EXPECT_THAT(Run("dmpstore -all -l saved"),
              HasSubstr(Heading("NV", "B", "02") + "dmpstore: Failed to set variable B: "));
  EXPECT_EQ(LastError(), SHELL_NOT_READY);
  EXPECT_EQ(Stored(u"A"), "hi");

  Put(u"Locked", "x");
  static decltype(RuntimeServices->SetVariable) Real;
  Real = std::exchange(RuntimeServices->SetVariable, [](const char16_t* Name, auto... Rest) {
    return Name == StringView{u"Locked"} ? EFI_SECURITY_VIOLATION : Real(Name, Rest...);
  });
  EXPECT_THAT(Run("dmpstore -d" + Ours), HasSubstr(":Locked': Security Violation\n"));
  RuntimeServices->SetVariable = Real;
  EXPECT_EQ(LastError(), SHELL_SECURITY_VIOLATION);
  EXPECT_EQ(Stored(u"A"), "(none)");
}

TEST_F(Variables, AnOldFileStaysUntilTheNewOneIsWhole) {
  PutFile("saved", "old");
  Run("dmpstore -s saved" + Ours);
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
  EXPECT_EQ(FileContent("saved"), "old");
  for (auto [Kind, Stride] : {std::pair{FAULT::FileWrite, 1}, {FAULT::Allocation, 17}}) {
    auto Prepare = [&] {
      Put(u"A", "hi", 3);
      PutFile("saved", "old");
    };
    auto Verify = [&](const std::string& Output, bool Struck) {
      EXPECT_THAT(FileContent("saved"), testing::AnyOf(RecordOfA, Struck ? "old" : RecordOfA));
      if (Kind == FAULT::FileWrite && FileContent("saved") == "old") EXPECT_NE(LastError(), SHELL_SUCCESS) << Output;
    };
    EXPECT_GT(SweepLine({"dmpstore -s saved" + Ours, Kind, Prepare, Verify, static_cast<uint64_t>(Stride)}), 0u);
  }
}

}  // namespace
