// The commands that show files and devices, and change no content: ls, map, attrib, vol and cd.
#include <regex>

#include "platform/base/device_path_text.h"
#include "platform/base/protocol.h"
#include "tests/shell/commands/files/files_test.h"

namespace {

// Gives each test a fresh tree whose names and sizes are what the expectations count on: a file of
// more than 999 bytes, a hidden file on each volume, and a directory whose name holds pattern
// characters. Tests that need other files replace the tree through PutTree.
class Ls : public FilesTest {
 protected:
  Ls() {
    PutTree({{"0/big.efi", std::string(1234, 'x')}, {"0/hid", "h"}, {"0/s[1]/in.efi", "12"}, {"1/hid", ""}});
    // Hides the file on both volumes, so the second volume has nothing that a plain ls would show.
    Run("attrib +h +r hid fs1:\\hid");
  }

  // The lines with every time made the same.
  std::string List(const std::string& Line) {
    // Matches the date and time of a listing, or the quoted time and date fields of a -sfo record.
    // A pair of such fields becomes one T, so the three times of a record read T,T,T.
    static const std::regex Time{R"(\d\d/\d\d/\d{4}  \d\d:\d\d|"\d\d:\d\d:\d\d","\d\d\.\d\d\.\d{4}")"};
    return std::regex_replace(Run(Line), Time, "T");
  }
};

TEST_F(Ls, ListsSizesMarkersAndTotals) {
  // dir is an alias of ls, and -a brings in the hidden file. The total is 1,234 + 1 = 1,235 bytes:
  // what lies in s[1] does not count towards its parent.
  EXPECT_EQ(List("dir -a"),
            "Directory of: FS0:\\\n"
            "T               1,234  big.efi\n"
            "T       r           1  hid\n"
            "T <DIR>             0  s[1]\n"
            "          2 File(s)       1,235 bytes\n"
            "          1 Dir(s)\n");
  // The pattern is matched without regard to case, and s[1] is searched although its own name does
  // not match. The first heading keeps the mapping as typed, the second has it in capitals.
  EXPECT_EQ(Words(List("ls -r fs0:/*.EFI")),
            "Directory of: fs0:\\ T 1,234 big.efi 1 File(s) 1,234 bytes 0 Dir(s) "
            "Directory of: FS0:\\s[1]\\ T 2 in.efi 1 File(s) 2 bytes 0 Dir(s)");
  Run("cd s[1]");
  EXPECT_THAT(Run("ls"), HasSubstr(" in.efi\n"));
  // A leading backslash means the root of the current volume, even though the current directory is
  // now s[1].
  EXPECT_THAT(Run("ls \\big.efi"), StartsWith("Directory of: FS0:\\\n"));
  EXPECT_THAT(Run("ls \\s*\\in*"), HasSubstr(" in.efi\n"));
}

// As the other commands take a name: the entry of that very spelling, else the first that differs only in case.
TEST_F(Ls, ANameListsTheOneEntrySpeltSo) {
  // The contents differ in length, 5 and 6 bytes, so the size in the output tells which of the two
  // files was listed.
  PutTree({{"0/Case", "upper"}, {"0/case", "lower!"}});
  for (auto [Typed, Listed] :
       {std::pair{"case", "6 case 1 File(s) 6"}, {"Case", "5 Case 1 File(s) 5"}, {"CASE", "5 Case 1 File(s) 5"}})
    EXPECT_EQ(Words(List(std::string{"ls "} + Typed)),
              std::string{"Directory of: FS0:\\ T "} + Listed + " bytes 0 Dir(s)")
        << Typed;
  // A pattern, unlike a plain name, takes both spellings.
  EXPECT_THAT(List("ls c*"), HasSubstr(" Case\nT                   6  case\n"));
}

// Several letters must hold together: -ahd asks for a hidden directory and finds none. Files carry
// the archive attribute, so -aa lists both of them, the hidden one included, but not the
// directory. The last two options differ by a single a, yet the first of them lists nothing and
// the second all three entries.
TEST_F(Ls, FiltersByAttributes) {
  for (auto [Option, Names] : {std::pair{"", "big.efi s[1] "},
                               {"-aH", "hid "},
                               {"-aa", "big.efi hid "},
                               {"-ad", "s[1] "},
                               {"-ahd", ""},
                               {"-arhsd", ""},
                               {"-aarhsd", ""},
                               {"-aaarhsd", "big.efi hid s[1] "}}) {
    std::string Shown;
    // After List, an entry starts with "T ", which no heading, total or message does. The name is
    // what follows the last blank, so this works for names without blanks.
    for (const std::string& Line : Lines(List(std::string{"ls "} + Option)))
      if (Line.starts_with("T ")) Shown += Line.substr(Line.rfind(' ') + 1) + ' ';
    EXPECT_EQ(Shown, Names) << Option;
  }
}

TEST_F(Ls, WritesRecordsUnderOneHeader) {
  // The free space in the header follows from this: 5000 - 1234 - 1 - 2 = 3763, counting exact
  // file sizes. The records also give the size in whole units of 512 bytes, so 1234 becomes 1536.
  Volume().Limits.Capacity = 5000;
  Run("vol -n WORK");
  std::string Header = "ShellCommand,\"ls\"\nVolumeInfo,\"WORK\",\"5000\",\"FALSE\",\"3763\",\"512\"\n";
  std::string Inner = R"(FileInfo,"FS0:\s[1]\in.efi","2","512","a",T,T,T)"
                      "\n";
  EXPECT_EQ(List("ls -r -a -sfo *i*"), Header +
                                           R"(FileInfo,"FS0:\big.efi","1234","1536","a",T,T,T)"
                                           "\n"
                                           R"(FileInfo,"FS0:\hid","1","512","ahr",T,T,T)"
                                           "\n" +
                                           Inner);
  // Nothing in the root matches here, yet the header still comes first, and once, before the
  // record from the subdirectory.
  EXPECT_EQ(List("ls -r -sfo in*"), Header + Inner);
}

TEST_F(Ls, SaysWhyItShowsNothing) {
  // The hidden file is why fs1: counts zero files and then reports that nothing was found. A
  // missing directory is named by its full path, without the pattern or file name behind it.
  ExpectNoChange({
      {"ls -ax", "ls: Invalid argument - '-ax'"},
      {"ls a b", "ls: Too many arguments."},
      {"ls none\\x", "ls: File Not Found - 'FS0:\\none\\'", SHELL_NOT_FOUND},
      {"ls fs9:", "ls: File Not Found - 'fs9:'", SHELL_NOT_FOUND},
      {"ls fs1:", "          0 File(s)           0 bytes\n          0 Dir(s)\nls: File Not Found - 'fs1:'",
       SHELL_NOT_FOUND},
  });
  // Presses Ctrl+C whenever a file is opened below a volume's root, so the key arrives while ls is
  // at work. The function refers to this fixture, which is why the destructor of FilesTest has to
  // drop it.
  Tamper([&](EFI_FILE_PROTOCOL&) { Console().Keys.Press(ControlKey('c')); });
  ExpectNoChange({{"ls -r", "", SHELL_ABORTED}});
}

TEST_F(Ls, ReportsADirectoryThatCannotBeRead) {
  // The counter lives in the stored function and so lasts across calls. The first two files opened
  // keep their own Read, and from the third on every read fails. The root can thus be listed with
  // its totals before s[1] fails.
  Tamper([Opened = 0](EFI_FILE_PROTOCOL& File) mutable {
    if (++Opened > 2) File.Read = Always<EFI_DEVICE_ERROR>;
  });
  EXPECT_THAT(Run("ls -r"), EndsWith("1 Dir(s)\nls: Cannot open file - 'FS0:\\s[1]'\n"));
  EXPECT_EQ(LastError(), SHELL_DEVICE_ERROR);
}

TEST_F(Ls, ShowsTimesInTheZoneOfTheClock) {
  // Static, because the replacement for Read must convert to a plain function pointer and so
  // cannot capture anything.
  static EFI_TIME Stamp;
  Tamper([](EFI_FILE_PROTOCOL& File) {
    File.Read = [](EFI_FILE_PROTOCOL* This, size_t* Size, void* Buffer) {
      TRY(Real.Read(This, Size, Buffer));
      // Reading a directory yields one EFI_FILE_INFO per call, and a size of zero at the end, when
      // there is no entry to stamp.
      if (*Size) static_cast<EFI_FILE_INFO*>(Buffer)->ModificationTime = Stamp;
      return EFI_SUCCESS;
    };
  });
  constexpr int16_t None = EFI_UNSPECIFIED_TIMEZONE;
  struct CASE {
    EFI_TIME Stamp;
    int16_t FileZone, ClockZone;
    const char* Shown;
  };
  // The time shown is the stamp plus the file's zone minus the clock's, in minutes. So 00:30 on
  // March 1 with -60 and 0 becomes 23:30 the day before, which is February 29 in 2024, but 00:00
  // in 2100 falls back to February 28. The widest zones, -1440 and 1440, move the date by two
  // days. If either zone is unspecified, or the stamp is all zero, it is shown unchanged.
  for (CASE Case : {CASE{{2024, 3, 1, 0, 30}, -60, 0, "02/29/2024  23:30"},
                    {{2100, 3, 1, 0, 0}, -60, 0, "02/28/2100  23:00"},
                    {{2024, 8, 31, 23, 30}, 60, 0, "09/01/2024  00:30"},
                    {{2024, 12, 31, 23, 30}, 0, -60, "01/01/2025  00:30"},
                    {{2024, 1, 1, 0, 0}, -1440, 1440, "12/30/2023  00:00"},
                    {{2024, 3, 1, 0, 30}, -60, None, "03/01/2024  00:30"},
                    {{2024, 3, 1, 0, 30}, None, 60, "03/01/2024  00:30"},
                    {{}, -60, 0, "00/00/0000  00:00"}}) {
    Stamp = Case.Stamp;
    Stamp.TimeZone = Case.FileZone;
    EFI_TIME Now{.Year = 2026, .Month = 1, .Day = 1, .TimeZone = Case.ClockZone};
    ASSERT_OK(RuntimeServices->SetTime(&Now));
    EXPECT_THAT(Run("ls big.efi"), HasSubstr(Case.Shown));
  }
}

class Map : public FilesTest {
 protected:
  // The first line of each entry, with single blanks.
  std::string Names(const std::string& Line) {
    // Lines without "Alias(s):", such as device paths and headings, drop out. "      FS0:
    // Alias(s):F0:" ends up as "FS0:=F0:".
    std::string Found;
    for (const std::string& Each : Lines(Run(Line)))
      if (Each.contains("Alias(s):")) Found += Each + '\n';
    return std::regex_replace(Words(Found), std::regex{R"( Alias\(s\):)"}, "=");
  }

  // A second way to the first volume, which looks like a partition on a SCSI disk.
  void PlugInDisk() {
    Path = *DevicePathFromText(u"PciRoot(0x0)/Pci(0x1,0x0)/Scsi(0x0,0x0)/HD(1,MBR,0x1,0x800,0x800)");
    // The path goes on a new handle, and the file system then joins it there, so that the Shell
    // sees both on one device.
    PathOnHandle = *InstalledProtocol::Install<EFI_DEVICE_PATH_PROTOCOL>(nullptr, Path.Raw());
    Files = *InstalledProtocol::Install<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(PathOnHandle.Handle(), &Volume());
  }

  // Members are destroyed in reverse order, so both protocols are gone before the path that one of
  // them points to.
  DevicePath Path;
  InstalledProtocol PathOnHandle, Files;
};

TEST_F(Map, TheStartUpShowsTheTable) {
  // One blank sector makes a block device without a file system. It is mapped as BLK0: and has no
  // alias.
  AddDisk(std::string(512, 0));
  std::string Table = StartShell("-nostartup -noversion");
  EXPECT_THAT(Table, StartsWith("Mapping table\n      FS0: Alias(s):F0:\n          VenHw("));
  EXPECT_EQ(Run("mount"), Table);
  EXPECT_EQ(Names("map -f"), "FS0:=F0: FS1:=F1: FS2:=F2: BLK0:=");
  // With -c the alias takes the place of the name, so BLK0: drops out.
  EXPECT_EQ(Names("map -c"), "F0:=FS0: F1:=FS1: F2:=FS2:");
  EXPECT_EQ(Names("map b*"), "BLK0:=");
  EXPECT_THAT(Run("map fs1 -sfo"),
              testing::MatchesRegex("ShellCommand,\"map\"\nMappings,\"FS1:\",\"VenHw[^\"]*\",\"F1:\"\n"));
}

TEST_F(Map, FindsANewDiskAndFiltersByType) {
  // Takes the name fs3 for the second volume, so the disk plugged in next has to become FS4.
  Run("map fs3 fs1:");
  PlugInDisk();
  // A plain map shows the table as it stands; the new disk enters with -u, which keeps the user's
  // fs3.
  EXPECT_THAT(Names("map"), Not(HasSubstr("HD")));
  EXPECT_THAT(Names("map -u"), testing::ContainsRegex("FS1:=F1:;fs3: FS2:=F2: FS4:=HD[0-9a-z]+:$"));
  EXPECT_THAT(Run("map -v -f fs4"), EndsWith("]\n         Media Type:  HardDisk\n         Removable:   Yes\n"
                                             "         Current Dir: FS4:\n"));
  EXPECT_THAT(Run("map -t hd,cd"), testing::MatchesRegex("Mapping table\n +FS4: [^\n]*\n +PciRoot[^\n]*\n"
                                                         "map: No mapping found.\n"));
  // Unlike -u, -r builds the table anew: the disk now gets FS0, and the user's name is lost.
  EXPECT_THAT(Names("map -r"), testing::AllOf(HasSubstr("FS0:=HD"), Not(HasSubstr("fs3:"))));
}

TEST_F(Map, DefinesAndDeletesNames) {
  EXPECT_EQ(Names("map work fs1:"), "FS1:=F1:;work:");
  std::string Details = Run("map -v");
  // The first bracket in the details belongs to FS0:, and the two digits behind it are its handle
  // number. A handle can be a target just as a mapping can.
  std::string Handle = Details.substr(Details.find('[') + 1, 2);
  EXPECT_EQ(Names("map work: 0x" + Handle), "FS0:=F0:;work:");
  // The order of the lines matters, since only files are compared and the mappings may change.
  // "W*" deletes work whatever its case, and that is why the later "map work" finds nothing,
  // though it still ends with success.
  ExpectNoChange({
      {"map -d work", "map: Cannot find mapped device - 'work'"},
      {"map -d work: -v", "map: Parameters conflict."},
      {"map -d", "map: Too few arguments."},
      {"map -d W*", "", SHELL_SUCCESS},
      {"map work", "Mapping table\nmap: Cannot find mapped device - 'work'", SHELL_SUCCESS},
      {"map my-disk fs0:", "map: Invalid argument - 'my-disk'"},
      {"map disk fs0", "map: Invalid argument - 'fs0'"},
      {"map disk fs9:", "map: Invalid argument - 'fs9:'"},
      {"map disk 1", "map: No mappable target found - '1'", SHELL_DEVICE_ERROR},
      {"map -t HD", "map: Invalid argument - 'HD'"},
      {"map a b c", "map: Too many arguments."},
  });
}

using Attrib = FilesTest;

TEST_F(Attrib, ShowsAndChanges) {
  PutTree({{"0/sub/a", ""}, {"0/sub/b", ""}});
  Run("cd sub");
  // Attributes are not part of the comparison, so they carry over from line to line. The missing
  // file in the second line does not keep a from being changed, as the listing after it shows.
  ExpectNoChange({
      {"attrib +r +s -a *", "", SHELL_SUCCESS},
      {"attrib -r +h none a", "attrib: Cannot open file - 'none'", SHELL_NOT_FOUND},
      {"attrib", "Attrib: D     .\nAttrib: D     ..\nAttrib:   SH  a\nAttrib:   S R b", SHELL_SUCCESS},
      {"attrib +r -r a", "attrib: Parameters conflict."},
      {"attrib +r", "attrib: Too few arguments."},
  });
  Volume().Limits.CanRenameAndShorten = false;
  ExpectNoChange({{"attrib +r a", "attrib: File access error - 'a'", SHELL_ACCESS_DENIED}});
}

using Vol = FilesTest;

// Each step sees the label that the last one left. Eleven characters are accepted and twelve are
// refused. With 5 of 100 bytes used, 95 are free.
TEST_F(Vol, ShowsSetsAndClearsTheLabel) {
  PutFile("a", "12345", 1);
  Volume(1).Limits.Capacity = 100;
  std::string Space = "100 bytes total disk space\n95 bytes available on disk\n512 bytes in each allocation unit";
  ExpectNoChange({
      {"vol fs1:\\a -n ELEVEN_LONG", "Volume ELEVEN_LONG (rw)\n" + Space, SHELL_SUCCESS},
      {"vol fs1 -d", "Volume  (rw)\n" + Space, SHELL_SUCCESS},
      {"vol -n MYVOLUME1234", "vol: Bad value - 'MYVOLUME1234' for flag - '-n'"},
      {"vol -n MY:VOL", "vol: Invalid argument - 'MY:VOL'"},
      {"vol -d -n X", "vol: Flags conflict with - '-d' and '-n'"},
      {"vol -n", "vol: Missing argument for flag - '-n'"},
  });
  Volume(1).Limits.CanRenameAndShorten = false;
  Run("fs1:");
  // A label that cannot be written is reported, and the volume is shown all the same, with its
  // old, empty label.
  ExpectNoChange({{"vol -n X", "vol: File access error - 'FS1:\\'\nVolume  (rw)\n" + Space, SHELL_ACCESS_DENIED}});
  // On a read-only volume the change already fails on opening, with another message and no
  // display.
  Volume(1).Limits.ReadOnly = true;
  ExpectNoChange({{"vol", "Volume  (r)\n" + Space, SHELL_SUCCESS},
                  {"vol -d", "vol: Cannot open file - 'FS1:\\'", SHELL_ACCESS_DENIED}});
}

using Cd = FilesTest;

TEST_F(Cd, WalksTheCurrentMapping) {
  PutTree({{"0/a/b c/file", ""}, {"1/x/", ""}});
  // Every row starts where the one before it ended. A mapping without a backslash is relative to
  // its current directory: from FS0:\a, "fs0:b c" leads to FS0:\a\b c, and a bare "fs0:" stays
  // put.
  for (auto [Line, Reached] : {std::pair{"cd a", "FS0:\\a"},
                               {"cd \"fs0:b c\"", "FS0:\\a\\b c"},
                               {"cd..", "FS0:\\a"},
                               {"cd fs0:", "FS0:\\a"},
                               {"cd fs0:..", "FS0:"},
                               {"cd ..", "FS0:"},
                               {"cd \"fs0:/a/./b c/\"", "FS0:\\a\\b c"},
                               {"cd\\", "FS0:"}}) {
    EXPECT_EQ(Run(Line), "") << Line;
    EXPECT_EQ(Run("cd"), Reached + std::string{"\n"}) << Line;
  }
  // The closing cd shows that none of the failures has moved the current directory from the root.
  ExpectNoChange({
      {"cd fs1:\\x", "cd: No mapping found.", SHELL_NOT_FOUND},
      {"cd \"a\\b c\\file\"", "cd: 'FS0:\\a\\b c\\file' is not a directory.", SHELL_NOT_FOUND},
      {"cd -x a", "cd: Unknown flag - '-x'"},
      {"cd", "FS0:", SHELL_SUCCESS},
  });
}

TEST_F(Cd, RelativePathsNeedACurrentDirectory) {
  // The source exists and is given in full, so cp and mv get as far as the target, which is what
  // needs a current directory.
  PutFile("a", "");
  StartShell("-nostartup -nomap -noversion");
  ExpectNoChange({
      {"cd a", "cd: Current directory not specified.", SHELL_NOT_FOUND},
      {"ls", "ls: Current directory not specified.", SHELL_NOT_FOUND},
      {"vol", "vol: Current directory not specified.", SHELL_NOT_FOUND},
      {"cp fs0:\\a", "cp: Current directory not specified."},
      {"cp fs0:\\a b", "cp: Directory not found - 'b'"},
      {"mv fs0:\\a b", "mv: Current directory not specified."},
      {"mkdir b", "Directory 'b' unable to create.", SHELL_ACCESS_DENIED},
  });
}

}  // namespace
