// The two machines as a user starts them, with the probe in the Shell's place; and the form of the image files.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "platform/uefi/image.h"
#include "tests/fixture/process/fixture.h"

namespace {

namespace Files = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// Runs the machine with the probe in the Shell's place, so that what the tests read is the probe's
// own report and not a Shell's. The words after "--" reach the probe as its options and choose
// what it does, such as keys or fail. Each test runs once per machine and expects the same of
// both, with Work as the folder lent to it.
class Probe : public OnBothMachines {
 protected:
  Probe() { AddImage("Probe", "Shell"); }

  const std::string Work = PutFolder("work");
};
INSTANTIATE_TEST_SUITE_P(On, Probe, BothMachines(), testing::PrintToStringParamName());

TEST_P(Probe, PrintsWritesAndStartsACopyWithGlobalsOfItsOwn) {
  PutFile("work/name.txt", "first");
  PutFile("work/Old.TXT", "to be deleted");
  PutFile("work/kept/é [1].txt", "untouched");
  // The probe finds this file too, though its name is in another case than the one in the first
  // folder.
  PutFile("more/Name.txt", "second");
  auto Run = RunProgram(Command({"--dir", Work, "--dir", PathOf("more"), "--vars", PathOf("vars"), "--disk",
                                 PutFile("disk", std::string(4096, 0)), "--", "tidy", "fs0:\\a b", "^\"é"}));
  // The copy, at depth 2, reports first. Both say that they were entered once, so they share no
  // globals. The word with a space comes back in quotes, and in the last one ^ and the quote each
  // get a ^ before them: ^" becomes ^^^".
  EXPECT_EQ(Run.Output,
            "Probe at depth 2, entered 1 time(s), options ''\n"
            "Probe at depth 1, entered 1 time(s), options 'Shell.efi tidy \"fs0:\\a b\" ^^^\"é'\n"
            "Run 1 on this variable store\n"
            "Volume 0 holds 'first'\n"
            "Volume 1 holds 'second'\n");
  EXPECT_EQ(Run.Errors, "");
  EXPECT_EQ(Run.ExitStatus, 0);
  EXPECT_EQ(FileContent("work/made/By the probe.txt"), "written");
  EXPECT_EQ(FileContent("work/kept/é [1].txt"), "untouched");
  EXPECT_FALSE(HasFile("work/Old.TXT"));

  // The same variable store makes this run 2. The option fail has the probe return EFI_ABORTED, of
  // which the exit status keeps the low byte, 21.
  Run = RunProgram(Command({"--dir", Work, "--vars", PathOf("vars"), "--", "quirks", "fail"}));
  EXPECT_THAT(Run.Output, HasSubstr("Run 2 on this variable store\n"));
  EXPECT_THAT(Run.Output, EndsWith("Time zone -60, driver stopped 1 time(s)\n"));
  EXPECT_EQ(Run.ExitStatus, static_cast<uint8_t>(EFI_ABORTED));
}

// The probe is no Shell, and so its wait for a key after the end is never at the Shell's prompt.
TEST_P(Probe, TakesAStreamAsKeysAndEndsTheRunWhenItEndsDuringAWait) {
  // The two bytes of é in UTF-8 become one character, E9. A lone line feed and the pair of
  // carriage return and line feed each give one Enter, and 0x13 becomes s with Control.
  auto Run = RunProgram(Command({"--dir", Work, "--", "keys", "fail"}), "é\n\r\n\x13");
  EXPECT_THAT(Run.Output, EndsWith("store\n"
                                   "Key: scan 0, character E9, shift 0\n"
                                   "Key: scan 0, character D, shift 0\n"
                                   "Key: scan 0, character D, shift 0\n"
                                   "Key: scan 0, character 73, shift 8\n"));
  EXPECT_EQ(Run.Errors, "corvane: input ended while a key was awaited\n");
  // The probe was told to fail, but it never got to its end: 66 stands for input that ran out, not
  // for its own status.
  EXPECT_EQ(Run.ExitStatus, 66);
}

// An escape character that no sequence's rest follows at once is the Escape key, also at the end of the input.
TEST_P(Probe, TakesALoneEscapeAsTheEscapeKey) {
  const std::string Escape = "Key: scan 17, character 0, shift 0\n";
  // An x or a lone [ after the escape character does not complete a sequence. The probe stops at
  // Escape, so nothing after it is listed, and the status is the probe's own and not 66.
  for (auto [Input, Keys] : {std::pair{"\x1B", Escape},
                             {"a\x1B", "Key: scan 0, character 61, shift 0\n" + Escape},
                             {"\x1Bx", Escape},
                             {"\x1B[", Escape}}) {
    auto Run = RunProgram(Command({"--dir", Work, "--", "keys", "fail"}), Input);
    EXPECT_THAT(Run.Output, EndsWith("store\n" + Keys)) << Input;
    EXPECT_EQ(Run.ExitStatus, static_cast<uint8_t>(EFI_ABORTED)) << Input;
  }
}

TEST_P(Probe, GetsATerminalsKeysAndPutsItBack) {
  // The greeting fills its row exactly, and so is followed by an empty one.
  TerminalSession User{Command({"--dir", Work, "--", "keys", "0123456789abcdefgh"})};
  // The 18 characters make the greeting exactly 80 columns wide. The cursor then already stands in
  // the next row when the line ends, which leaves that row empty.
  ASSERT_TRUE(User.ExpectOnScreen("fgh'\n\nRun 1"));
  EXPECT_FALSE(User.IsAsFound());
  using KEY = std::pair<std::string, std::string>;
  // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q must arrive as keys and not act on the terminal: 0x03 is
  // seen as 63, the letter c, with the Control state 8. The codes 1 and C are the up arrow and F2.
  // Escape comes last because it ends the probe.
  for (auto [Sent, Seen] : {KEY{"\x03", "0, character 63, shift 8"},
                            {"\x13", "0, character 73, shift 8"},
                            {"\x11", "0, character 71, shift 8"},
                            {"\x1A", "0, character 7A, shift 8"},
                            {"\x7F", "0, character 8,"},
                            {"\x1B[A", "1,"},
                            {"\x1BOQ", "C,"},
                            {"\x1B", "17,"}}) {
    User.Type(Sent);
    // Each key is awaited before the next is sent, so that an escape character cannot join the
    // bytes of its neighbours.
    ASSERT_TRUE(User.Expect("Key: scan " + Seen));
  }
  EXPECT_EQ(User.Finish(), 0);
  EXPECT_TRUE(User.IsAsFound());
}

// Ctrl-\ is the way out, and leaves as a power-off does.
TEST_P(Probe, PutsTheTerminalBackAndKeepsFilesWhenItIsKilledOrLeft) {
  for (bool Left : {false, true}) {
    // Both rounds use the same folder. Without this the second would find the file that the first
    // left and prove nothing.
    Files::remove_all(PathOf("work/made"));
    TerminalSession User{Command({"--dir", Work, "--", "keys"})};
    ASSERT_TRUE(User.Expect("Run 1"));
    User.Type("a");
    ASSERT_TRUE(User.Expect("Key:"));
    Left ? User.Type("\x1C") : User.Signal(SIGTERM);
    // A killed run reports 128 and the signal's number, 143 for SIGTERM, as shells do.
    EXPECT_EQ(User.Finish(), Left ? 0 : 128 + SIGTERM);
    EXPECT_TRUE(User.IsAsFound());
    EXPECT_EQ(FileContent("work/made/By the probe.txt"), "written");
  }
}

TEST_P(Probe, TakesEitherFormOfHelp) {
  for (std::string Asked : {"-h", "--help"}) {
    auto Run = RunProgram(Command({Asked}));
    EXPECT_EQ(Run.ExitStatus, 0) << Asked;
    EXPECT_THAT(Run.Output, testing::StartsWith("usage: ")) << Asked;
    EXPECT_THAT(Run.Output, HasSubstr("--dir DIR")) << Asked;
    // Help that was asked for is normal output, unlike the complaint about a bad option.
    EXPECT_EQ(Run.Errors, "") << Asked;
  }
}

TEST_P(Probe, GoesThroughNoLink) {
  // One link stands where the probe reads and the other where it writes. Following the first would
  // print a line for volume 0, and following the second would put the probe's file into the folder
  // outside.
  Files::create_symlink(PutFile("outside/name.txt", "secret"), PathOf("work/name.txt"));
  Files::create_symlink(PathOf("outside"), PathOf("work/made"));
  auto Run = RunProgram(Command({"--dir", Work}));
  EXPECT_THAT(Run.Output, EndsWith("Run 1 on this variable store\n"));
  EXPECT_FALSE(HasFile("outside/By the probe.txt"));
}

TEST_P(Probe, BadInputGetsOneLineAndOverwritesNothing) {
  std::string Junk = PutFile("junk", "no variables, no disk");
  // A pipe that nobody writes to can block whoever opens it, so the program has to refuse it
  // without waiting.
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), S_IRWXU), 0);
  // The list covers unknown and incomplete options, paths that are missing or of the wrong kind,
  // files with the wrong content, and Shell arguments together with --foyer. Each must end with
  // status 2 and one line before the machine prints anything.
  for (COMMAND_WORDS Options : {COMMAND_WORDS{"--colour"},
                                {"--dir"},
                                {"--dir", PathOf("missing")},
                                {"--dir", Junk},
                                {"--disk", Junk},
                                {"--disk", Work},
                                {"--vars", Junk},
                                {"--vars", PathOf("pipe")},
                                {"--net", "tap:"},
                                {"--vars", PathOf("missing/vars")},
                                {"--foyer", "--", "-nomap"}}) {
    auto Run = RunProgram(Command(Options));
    EXPECT_EQ(Run.ExitStatus, 2) << Options.back();
    EXPECT_THAT(Run.Errors, testing::MatchesRegex("corvane: [^\n]+\n"));
    EXPECT_EQ(Run.Output, "");
  }
  // Junk was offered as a folder, a disk and a variable store, and none of these may have written
  // to it.
  EXPECT_EQ(FileContent("junk"), "no variables, no disk");
}

// Without a driver the machine still runs, and says so on its console as a firmware does. Without the application it
// has nothing to run: that is a bad file.
TEST_P(Probe, AFileThatIsNoImageIsNamed) {
  PutFile("images/Bramble.efi", "nor this");
  // The first content has the MZ signature but no headers after it, and so gets past a check of
  // the signature alone.
  for (auto [Application, Options, Content] : {std::tuple{"Foyer", COMMAND_WORDS{"--foyer"}, "MZ, and nothing more"},
                                               {"Shell", COMMAND_WORDS{}, "\x8E\x1D\xF3\x07\xC2\x5A\x91\x6B"}}) {
    std::string File = std::string{Application} + ".efi";
    // The file is replaced in the test's own folder of images, so the other tests keep theirs.
    PutFile("images/" + File, Content);
    auto Run = RunProgram(Command(Options));
    EXPECT_THAT(Run.Output, HasSubstr("Cannot start Bramble.efi: "));
    // The driver's failure belongs on the machine's console, the application's on the host's error
    // stream, where it also decides the exit status.
    EXPECT_THAT(Run.Output, Not(HasSubstr(File)));
    EXPECT_THAT(Run.Errors, testing::MatchesRegex("corvane: cannot start " + File + ": [A-Z][^\n]+\n"));
    EXPECT_EQ(Run.ExitStatus, 2) << File;
  }
}

// Escape leaves Foyer's front page, and so the run, as a power-off does.
class FrontPage : public OnBothMachines {};
INSTANTIATE_TEST_SUITE_P(On, FrontPage, BothMachines(), testing::PrintToStringParamName());

TEST_P(FrontPage, IsLeftAtAnEscapeThatEndsTheInput) {
  auto Run = RunProgram(Command({"--foyer", "--net", "none"}), "\x1B");
  // The input ends right behind the Escape, but no key is awaited any more, so there is no message
  // about input that ended.
  EXPECT_EQ(Run.Errors, "");
  EXPECT_EQ(Run.ExitStatus, 0);
}

using QemuFolders = ProcessTest;

TEST_F(QemuFolders, AChangeOnTheHostIsNeverOverwritten) {
  AddImage("Probe", "Shell");
  PutFile("work/old.txt", "lent");
  // The option tidy has the probe delete old.txt, and keys holds the machine at a wait while the
  // host changes the files.
  TerminalSession User{Command(MACHINE::Qemu, {"--dir", PathOf("work"), "--", "tidy", "keys"})};
  // The folder's content must have been taken before the edits below, or the machine would start
  // with the edited files and there would be no conflict.
  ASSERT_TRUE(User.Expect("Run 1"));
  PutFile("work/old.txt", "edited meanwhile");
  PutFile("work/made/By the probe.txt", "by the host");
  User.Type("\x1B");
  EXPECT_EQ(User.Finish(), 0);
  EXPECT_EQ(FileContent("work/old.txt"), "edited meanwhile");
  EXPECT_EQ(FileContent("work/made/By the probe.txt"), "by the host");
  // What the machine wrote is not lost: it gets a name beside the host's file, with the folder's
  // separator turned into a dash.
  EXPECT_EQ(FileContent("work/made-By the probe.txt.qemu"), "written");
}

// FAT cannot hold both, and neither must stand for the other.
TEST_F(QemuFolders, NamesThatDifferOnlyInCaseAreNotLent) {
  PutFile("work/Case", "upper");
  PutFile("work/case", "lower");
  // This time the real Shell runs. Its rm would delete one of the two if the volume held a file by
  // that name.
  auto Run = RunProgram(Command(MACHINE::Qemu, {"--dir", PathOf("work"), "--", "-nostartup", "-nomap", "-noversion",
                                                "-exit", "rm", "fs0:\\case"}));
  const std::string Start = "corvane: --dir '" + PathOf("work") + "' leaves out ";
  EXPECT_EQ(Run.Errors, Start + "'Case': the name differs from 'case' only in case\n" + Start +
                            "'case': the name differs from 'Case' only in case\n");
  EXPECT_EQ(FileContent("work/Case"), "upper");
  EXPECT_EQ(FileContent("work/case"), "lower");
}

// In the place of QEMU, a program that prints what U-Boot prints when it fails, and ends.
TEST_F(QemuFolders, AMachineThatNeverReachesTheLauncherShowsWhatUBootPrintedLast) {
  std::string Qemu = PutFile("bin/qemu-system-aarch64",
                             "#!/bin/sh\n"
                             "cat <<'END'\n"
                             "\r\nU-Boot 2023.01\r\n\r\n"
                             "\x1B[0m\"Synchronous Abort\" handler, esr 0x96000004\r\n"
                             "elr: 000000000002b3d4 lr : 000000000002b3a8 (reloc)\r\n"
                             "Resetting CPU ...\r\n"
                             "END\n");
  // The file has to be executable, or the search along PATH would pass it by.
  ASSERT_EQ(chmod(Qemu.c_str(), S_IRWXU), 0);
  COMMAND_WORDS Words{"env", "PATH=" + PathOf("bin") + ":" + std::getenv("PATH")};
  for (const std::string& Word : Command(MACHINE::Qemu)) Words.push_back(Word);
  auto Run = RunProgram(Words);
  // The carriage returns, the empty lines and the colour sequence before "Synchronous Abort" are
  // gone, and each line kept is indented by two spaces.
  EXPECT_EQ(Run.Errors,
            "corvane: the machine did not boot. The last that U-Boot printed:\n"
            "  U-Boot 2023.01\n"
            "  \"Synchronous Abort\" handler, esr 0x96000004\n"
            "  elr: 000000000002b3d4 lr : 000000000002b3a8 (reloc)\n"
            "  Resetting CPU ...\n");
  EXPECT_EQ(Run.ExitStatus, 2);
}

// Walks the headers of a PE image in file order. Each Read moves the reader on by the size of its
// type, so the reads cannot be reordered or left out: the section table is found just behind the
// data directories.
void CheckImage(ByteView Image) {
  // The write bit 0x80000000 and the execute bit 0x20000000 of a section. One alone is allowed, so
  // the check below compares the masked value with both.
  constexpr uint32_t WritableAndExecutable = 0xA000'0000;
  ByteReader Reader{Image.subspan(ReadAt<IMAGE_DOS_HEADER>(Image).value().NtHeaderOffset)};
  ASSERT_EQ(Reader.Read<uint32_t>().value(), IMAGE_NT_SIGNATURE);
  auto Header = Reader.Read<IMAGE_FILE_HEADER>().value();
  EXPECT_EQ(Header.Machine, IMAGE_FILE_MACHINE_ARM64);
  EXPECT_FALSE(Header.Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
  EXPECT_EQ(Reader.Read<IMAGE_OPTIONAL_HEADER64>().value().Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  auto Directories = Reader.Read<std::array<IMAGE_DATA_DIRECTORY, IMAGE_NUMBEROF_DIRECTORY_ENTRIES>>().value();
  // UEFI firmware loads an image without resolving imports, and at an address of its choosing. So
  // the import directory must be empty and the relocations must be present.
  EXPECT_EQ(Directories[IMAGE_DIRECTORY_ENTRY_IMPORT].Size, 0U);
  EXPECT_NE(Directories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0U);
  for (size_t Index = 0; Index < Header.NumberOfSections; ++Index) {
    auto Section = Reader.Read<IMAGE_SECTION_HEADER>().value();
    EXPECT_NE(Section.Characteristics & WritableAndExecutable, WritableAndExecutable) << TextInField(Section.Name);
  }
}

TEST(Images, HaveRelocationsNoImportsAndNoWritableCode) {
  std::vector<Files::path> Images{Files::directory_iterator{BUILD_FOLDER "/images"}, {}};
  Images.emplace_back(BUILD_FOLDER "/test_images/Probe.efi");
  for (const Files::path& Image : Images) {
    SCOPED_TRACE(Image);
    // The output of cat is a temporary that lives until CheckImage returns, which is as long as
    // the view of its bytes is used. A failed assertion leaves only CheckImage, so the remaining
    // images are still examined.
    CheckImage(BytesOf(RunProgram({"cat", Image}).Output));
  }
}

}  // namespace
