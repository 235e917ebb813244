// bcfg: the bytes that it stores, what it shows of others' options, and what a failure leaves behind.
#include "frontpage/bootoption/load_option.h"
#include "tests/shell/commands/drivers/drivers_test.h"

namespace {

using namespace std::string_literals;

class Bcfg : public DriverCommands {
 protected:
  // Makes Boot0000 and on, each described by one letter.
  void AddOptions(std::string_view Letters) {
    // With an empty Letters only the file is made and no command is run, which some tests use just
    // to have a.efi. Position 99 lies past the end of the list, so each option goes behind the one
    // before it: "ab" gives the order 0000, 0001.
    PutFile("a.efi", "abc");
    for (char Letter : Letters) Run("bcfg boot add 99 a.efi "s + Letter);
  }

  static std::string Text(ByteView Data) { return {Data.begin(), Data.end()}; }
  // A variable that does not exist reads as "", so tests compare with "" to show that an option is
  // gone. The string is built from a range and keeps its NUL bytes, and expected values therefore
  // need the s suffix.
  static std::string Stored(StringView Name) { return Text(OrEmpty(ReadVariable(Name))); }
  static void Store(StringView Name, const std::string& Data) {
    ASSERT_OK(WriteVariable(Name, EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Data)));
  }
};

TEST_F(Bcfg, RefusesBadLines) {
  AddOptions("ab");
  // A second .efi file is what makes '*.efi' ambiguous in the modf case.
  PutFile("b.efi", "");
  const std::pair<const char*, const char*> Cases[] = {
      {"boot", "Too few arguments."},
      {"foo dump", "Driver or Boot must be selected."},
      {"boot dump -v x", "Too many arguments"},
      {"boot rm 0 -v", "Invalid argument - '-v (without dump)'"},
      {"boot rm 2", "Numbers must be under 2."},
      {"boot rm 10000", "Numbers must be under 2."},
      {"boot rm 0x", "Invalid argument - '0x'"},
      {"boot mv 1 1", "Numbers must be under 2."},
      {"boot add 0 a.efi", "Too few arguments."},
      {"boot add 0 none x", "Cannot open file - 'none'"},
      {"boot modf 0 *.efi", "The file '*.efi' matches multiple files."},
      {"boot addh 0 FFF x", "Invalid argument - 'Handle Number'"},
      {"boot -opt", "Missing argument for flag - '-opt'"},
      {"boot -opt 2 a.efi", "Invalid argument - 'Option Index'"},
      {"boot -opt 0 none", "File not found - 'none'"},
      {"boot -opt 0 ^\"a", "Invalid argument - '\"a'"},
      {"boot -opt 0 0x40000000 1 0x10000", "Invalid argument - '0x10000'"},
  };
  for (auto [Line, Output] : Cases) EXPECT_EQ(Run("bcfg "s + Line), "bcfg: "s + Output + "\n") << Line;
  // The order still holds 0000 and 0001 as two little-endian 16-bit numbers, so no refused line
  // has added, moved or removed an entry.
  EXPECT_EQ(Stored(u"BootOrder"), "\0\0\1\0"s);
}

TEST_F(Bcfg, StoresExactBytes) {
  EXPECT_EQ(Run("bcfg boot dump"), "No options found.\n");
  AddOptions("ab");
  EXPECT_EQ(Run("bcfg boot add 0 a.efi c"), "Target = 0002.\nbcfg: Add Boot0002 as 0\n");
  auto Path = *DevicePath::Adopt(Protocol().GetDevicePathFromFilePath(u"fs0:\\a.efi"));
  // Builds the expected load option: 32-bit attributes of 1, the 16-bit path length, the
  // description in UTF-16 with its terminator, the path, then the optional data. The three zeros
  // after the letter are its high byte and the terminator. The length is written as one byte and a
  // zero, so the path must stay under 256 bytes.
  auto Option = [&](char Description, const std::string& Data = "") {
    return "\1\0\0\0"s + static_cast<char>(Path.Whole().size()) + '\0' + Description + "\0\0\0"s + Text(Path.Whole()) +
           Data;
  };
  uint32_t Attributes = 0;
  EXPECT_EQ(Text(*ReadVariable(u"Boot0002", EFI_GLOBAL_VARIABLE, &Attributes)), Option('c'));
  // 7 is non-volatile (1), boot service access (2) and runtime access (4) together.
  EXPECT_EQ(Attributes, 7);

  // The carets keep the shell from taking the quotes itself, so bcfg sees them and stores the text
  // between them. "x y" becomes four UTF-16 units with the terminator, 8 bytes.
  Run("bcfg boot -opt 0 ^\"x y^\"");
  EXPECT_EQ(Stored(u"Boot0002"), Option('c', "x\0 \0y\0\0\0"s));
  // An unquoted argument names a file whose bytes are stored as they are, in place of the earlier
  // text. The mod that follows must change the description alone and keep those bytes.
  Run("bcfg boot -opt 0 a.efi");
  Run("bcfg boot mod 0 d");
  EXPECT_EQ(Stored(u"Boot0002"), Option('d', "abc"));

  // A key option carries the CRC32 of the whole load option it starts, so this is taken after the
  // last change to Boot0002.
  uint32_t Crc = 0;
  BootServices->CalculateCrc32(Stored(u"Boot0002").data(), Stored(u"Boot0002").size(), &Crc);
  Run("bcfg boot -opt 0 0x40000200 0 0x42");
  Run("bcfg boot -opt 0 0 0");
  // The key data 0x40000200, the checksum, the option number, then one key of scan code 0 and
  // character 0x42, 'B'. The command names position 0, but the variable must hold 2, as Boot0002
  // stands there. With key data 0 no key follows, which leaves 4 + 4 + 2 = 10 bytes in Key0001.
  EXPECT_EQ(Stored(u"Key0000"), "\0\2\0\x40"s + Text(BytesOf(Crc)) + "\2\0\0\0B\0"s);
  EXPECT_EQ(Stored(u"Key0001").size(), 10);

  // The order was 2, 0, 1. Moving the first entry to position 2 gives 0, 1, 2, and rm 1 must then
  // take out both the entry and the variable Boot0001.
  Run("bcfg boot mv 0 2");
  EXPECT_EQ(Stored(u"BootOrder"), "\0\0\1\0\2\0"s);
  Run("bcfg boot rm 1");
  EXPECT_EQ(Stored(u"BootOrder") + Stored(u"Boot0001"), "\0\0\2\0"s);
}

// An operating system may keep options outside the order, and "BootNext" or a "Key####" may name one by its number.
TEST_F(Bcfg, AnAddTakesNoNumberThatNamesAnOption) {
  PutFile("a.efi", "");
  // A well-formed option with the description "x" and a path of just an end node, 4 bytes long. It
  // is in neither order list, so only a look at the variables themselves shows that number 0 is
  // taken.
  const std::string Theirs = "\1\0\0\0\4\0x\0\0\0\x7F\xFF\4\0"s;
  Store(u"Boot0000", Theirs);
  Store(u"Driver0000", Theirs);
  EXPECT_EQ(Run("bcfg boot add 0 a.efi x"), "Target = 0001.\nbcfg: Add Boot0001 as 0\n");
  EXPECT_EQ(Run("bcfg driver add 0 a.efi x"), "Target = 0001.\nbcfg: Add Driver0001 as 0\n");
  EXPECT_EQ(Stored(u"Boot0000") + Stored(u"Driver0000"), Theirs + Theirs);
  EXPECT_EQ(Stored(u"BootOrder") + Stored(u"DriverOrder"), "\1\0\1\0"s);

  // Boot0002 does not exist, but an option stored under that number would become the target of
  // BootNext. The add must skip to 3, and position 9 is cut down to 1, the end of a list with one
  // entry.
  Store(u"BootNext", "\2\0"s);
  EXPECT_EQ(Run("bcfg boot add 9 a.efi y"), "Target = 0003.\nbcfg: Add Boot0003 as 1\n");
  EXPECT_EQ(Stored(u"BootOrder"), "\1\0\3\0"s);
  EXPECT_EQ(Stored(u"Boot0002"), "");
}

TEST_F(Bcfg, TakesPathsFromHandles) {
  ConnectBus();
  Run(Fill("bcfg boot addh 0 $B bus"));
  // modh replaces the path taken from the bus by that of its child, which is why the dump shows
  // the longer path.
  Run(Fill("bcfg boot modh 0 $C"));
  EXPECT_THAT(Run("bcfg boot dump"), HasSubstr("  DevPath - PciRoot(0x7)/Ctrl(0x1)\n"));
  // std::size counts the literal's NUL, which here stands for the newline after the heading, so
  // the offset is the start of the second line, where the two-digit handle number is.
  Numbers["$S"] = Run("dh -p Shell").substr(std::size("Handle dump by protocol 'Shell'"), 2);
  Run(Fill("bcfg driver addh 0 $S image"));
  EXPECT_THAT(Run("bcfg driver dump"), HasSubstr("Shell.efi\n"));
  // The same handle works for a driver option, which takes the path of the loaded image, but not
  // for a boot option, which needs a device path on the handle itself.
  EXPECT_EQ(Run(Fill("bcfg boot addh 0 $S x")), Fill("bcfg: The handle [$S] does not have DevicePath.\n"));
  EXPECT_THAT(Run(Fill("bcfg driver modh 0 $B")), HasSubstr("Handle should point to driver image."));
  EXPECT_EQ(Run("bcfg driver -opt 0 1 2 3"), "bcfg: Boot must be selected for hot key options.\n");
}

TEST_F(Bcfg, ShowsFoyersOptionsAndSurvivesDamagedOnes) {
  AddOptions("");
  Run("");
  auto Theirs = *InitializeLoadOption(0xA, LOAD_OPTION_KIND::Boot, 1, u"Disk", *DevicePathFromText(u"PciRoot(0x1)"),
                                      BytesOf(AsciiView{"hi"}));
  ASSERT_OK(AddLoadOption(Theirs));
  // Boot0001 has a path length of 0 and is still shown, with an empty path. Boot0002 claims 0xFF
  // bytes of path that are not there, the description of Boot0003 has no terminator, and Boot0004
  // is in the order without a variable.
  Store(u"Boot0001", "\1\0\0\0\0\0x\0\0\0"s);
  Store(u"Boot0002", "\1\0\0\0\xFF\0x\0\0\0"s);
  Store(u"Boot0003", "\1\0\0\0\0\0x\0y\0"s);
  Store(u"BootOrder", "\xA\0\1\0\2\0\3\0\4\0"s);
  EXPECT_EQ(Words(Run("bcfg boot dump -v")),
            "Option: 00. Variable: Boot000A Desc - Disk DevPath - PciRoot(0x1) Optional- Y 00000000: 68 69 *hi* "
            "Option: 01. Variable: Boot0001 Desc - x DevPath - Optional- N bcfg: Variable 'Boot0002' corrupt. "
            "bcfg: Variable 'Boot0003' corrupt. bcfg: Unable to read from 'Boot0004'");
  EXPECT_EQ(Run("bcfg boot -opt 2 a.efi"), "bcfg: Variable 'Boot0002' corrupt.\n");
  EXPECT_EQ(Run("bcfg boot mod 2 y"), "No options found.\n");
  // An entry whose variable is missing can still be removed, which leaves four entries of two
  // bytes.
  EXPECT_EQ(Run("bcfg boot rm 4"), "");
  EXPECT_EQ(Stored(u"BootOrder").size(), 8);
}

// Makes variable writes fail during an add and a removal. Whatever the order names afterwards must
// exist, so an add has to store the option before its order entry, and a removal has to shorten
// the order before it deletes the option. A run in which no fault struck must not complain.
TEST_F(Bcfg, AFailedChangeLeavesNoOrderEntryWithoutItsOption) {
  for (const char* Line : {"bcfg boot add 0 a.efi b", "bcfg boot rm 0"}) {
    auto Verify = [&](const std::string& Output, bool Struck) {
      for (uint16_t Number : OrEmpty(ReadOptionOrder(LOAD_OPTION_KIND::Boot)))
        EXPECT_NE(Stored(OptionVariableName{LOAD_OPTION_KIND::Boot, Number}), "") << Line;
      EXPECT_TRUE(Struck || !Output.contains("Unable to")) << Line;
    };
    EXPECT_GT(SweepLine({Line, FAULT::VariableWrite, [&] { AddOptions("a"); }, Verify}), 0);
  }
}

// A store that refuses one variable, as one that is locked or nearly full does.
TEST_F(Bcfg, AFailedAddFailsAndLeavesNoOption) {
  // These are static because the replacement must convert to a plain function pointer, so its
  // lambda cannot capture anything.
  static StringView Refused;
  static decltype(RuntimeServices->SetVariable) Set;
  for (StringView Name : {u"Boot0000", u"BootOrder"}) {
    PutFile("a.efi", "");
    Refused = Name;
    Set = std::exchange(RuntimeServices->SetVariable, [](const char16_t* Variable, auto... Rest) {
      return Variable == Refused ? EFI_WRITE_PROTECTED : Set(Variable, Rest...);
    });
    // With -exit the shell ends after the command, so Finish can check the command's failure as
    // the status of the whole run.
    Launch("-nostartup -nomap -noversion -exit bcfg boot add 0 fs0:\\a.efi x");
    EXPECT_NE(Finish(), EFI_SUCCESS);
    // The real service goes back before the next pass, which could otherwise save the replacement
    // itself in Set and make it call itself without end.
    RuntimeServices->SetVariable = Set;
    Reboot();
    // When BootOrder is the refused one, Boot0000 may already have been written and must be taken
    // back.
    EXPECT_EQ(Stored(u"Boot0000") + Stored(u"BootOrder"), "");
  }
}

TEST_F(Bcfg, WritesNothingWhenEveryNumberIsTaken) {
  AddOptions("");
  Run("");
  static std::vector<uint16_t> Full;
  // Fills the list with 0 to 0xFFFE, so 0xFFFF is the one number it does not name. bcfg must
  // report that none is free and not hand that one out.
  for (Full.clear(); Full.size() < 0xFFFF;) Full.push_back(Full.size());
  static decltype(RuntimeServices->GetVariable) Get;
  Get = std::exchange(RuntimeServices->GetVariable,
                      [](const char16_t* Name, auto* Vendor, auto* Attributes, size_t* Size, void* Data) {
                        return Name == StringView{u"BootOrder"} ? CopyToCaller(BytesOf(Full), Size, Data)
                                                                : Get(Name, Vendor, Attributes, Size, Data);
                      });
  EXPECT_EQ(Run("bcfg boot add 0 a.efi x"), "bcfg: Could not find unused target index.\n");
  // The real function must be back before the check, or Stored would read the made-up order and
  // not what is in the store.
  RuntimeServices->GetVariable = Get;
  EXPECT_EQ(Stored(u"BootFFFF") + Stored(u"BootOrder"), "");
}

}  // namespace
