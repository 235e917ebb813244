// The real Shell on both machines: one script that must give the same text, and a person at the terminal.
#include <gmock/gmock.h>

#include "tests/fixture/process/fixture.h"

namespace {

class Shell : public OnBothMachines {
 protected:
  // Makes the folder "work" the only volume, fs0. What follows "--" is for the Shell, and Line
  // comes last, so a test can add more options or name a script.
  COMMAND_WORDS CommandToRun(const COMMAND_WORDS& Line) {
    COMMAND_WORDS Options{"--dir", PutFolder("work"), "--", "-nostartup", "-nomap", "-noversion"};
    Options.insert(Options.end(), Line.begin(), Line.end());
    return Command(Options);
  }
};
INSTANTIATE_TEST_SUITE_P(On, Shell, BothMachines(), testing::PrintToStringParamName());

// The script endless.nsh calls only itself, so it ends by running out of resources, and that error
// ends the tour before its last line. A key of q makes pause end ask.nsh; y lets it go on.
constexpr std::string_view Tour = R"(# Aliases, variables, redirection, pipes, scripts and a nested Shell.
@fs0:
echo shown# with its prompt
@echo -off
echo %0: %1, %2%3 ^^ ^# "a > b"%missing%
alias -v say echo
say first >v words
say " second" >>v words
say %words% > wide.txt
say narrow >a narrow.txt
say again >>a narrow.txt
cat wide.txt narrow.txt
bogus
echo %lasterror%
echo q |a ask
echo y | ask
Shell.efi -nomap -noversion -exit ver -bad
echo %lasterror% %cwd%
endless
echo not reached
)";

// Only the first command is shown with a prompt, since the later lines start with @ or follow
// "echo -off". The absent %3 and %missing% leave nothing, and ^^ and ^# give the bare characters.
// 0xE is EFI_NOT_FOUND and 0x2 EFI_INVALID_PARAMETER.
constexpr std::string_view TourOutput = R"(FS0:\> echo shown
shown
fs0:\tour.nsh: one, t w o ^ # a > b
first second

narrow
again

'bogus' is not recognized as an internal or external command, operable program, or script file.
0xE
q
y
went on
ver: Unknown flag - '-bad'
0x2 FS0:
Command Error Status: Out of Resources
)";

TEST_P(Shell, OneScriptGivesTheSameText) {
  PutFile("work/tour.nsh", Tour);
  PutFile("work/ask.nsh", "pause -q\necho went on");
  PutFile("work/endless.nsh", "endless");
  auto Run = RunProgram(CommandToRun({"-exit", "fs0:\\tour.nsh", "one", "t w o"}));
  EXPECT_EQ(Run.Output, TourOutput);
  EXPECT_EQ(FileContent("work/narrow.txt"), "narrow\r\nagain\r\n");
  // The process keeps the low byte of the status: 0x8000000000000009 becomes 9.
  EXPECT_EQ(Run.ExitStatus, static_cast<uint8_t>(EFI_OUT_OF_RESOURCES));
}

// A wait for a key after the end of the input is for one that never comes; only at the prompt is that the session's
// end, with or without console output. A line typed there without its Enter runs first.
TEST_P(Shell, InputThatEndsWhileACommandAwaitsAKeyEndsTheRunWithAStatusOfItsOwn) {
  // The script ends with 3 only if pause got a key, so 3 and 66 tell the two outcomes apart.
  PutFile("work/wait.nsh", "pause\nexit 3\n");
  // A folder with something in it, so that rm asks before it deletes; the file must outlive an
  // input that ends at that question.
  PutFile("work/full/inside", "kept");
  const std::string Ended = "corvane: input ended while a key was awaited\n";
  struct CASE {
    COMMAND_WORDS Line;
    std::string Input;
    int ExitStatus;
    std::string Errors;
  };
  const CASE Cases[] = {{{"-exit", "fs0:\\wait.nsh"}, "", 66, Ended},
                        {{"-exit", "fs0:\\wait.nsh"}, "x", 3, ""},
                        {{}, "fs0:\nwait.nsh\n", 66, Ended},
                        {{}, "rm fs0:\\full\n", 66, Ended},
                        {{}, "echo done\n", 0, ""},
                        {{}, "echo unfinished", 0, ""},
                        {{}, "exit 5", 5, ""},
                        {{}, "fs0:\nwait.nsh", 66, Ended},
                        {{"-noconsoleout"}, "echo hi\n", 0, ""},
                        {{"-noconsoleout"}, "exit 4", 4, ""},
                        {{"-noconsoleout"}, "fs0:\nwait.nsh\n", 66, Ended},
                        {{"-noconsoleout"}, "rm fs0:\\full\n", 66, Ended},
                        {{"-noconsoleout", "-exit", "fs0:\\wait.nsh"}, "", 66, Ended}};
  for (const auto& [Line, Input, ExitStatus, Errors] : Cases) {
    auto Run = RunProgram(CommandToRun(Line), Input);
    EXPECT_EQ(Run.ExitStatus, ExitStatus) << testing::PrintToString(Line) << Input;
    EXPECT_EQ(Run.Errors, Errors) << testing::PrintToString(Line) << Input;
  }
  EXPECT_EQ(FileContent("work/full/inside"), "kept");
}

TEST_P(Shell, FoldersAndDisksAreNumberedInTheirOrder) {
  PutFile("first/a1/x", "plain\n");
  PutFile("first/a[1]/b[2]/x", "bracketed\n");
  PutFile("second/x", "second\n");
  // Folders and disks are counted apart, so although they alternate here, fs1 is "second" and blk1
  // is "two". Each disk is one block of 512 bytes, all of the digit that dblk must show.
  auto Run = RunProgram(Command({"--disk", PutFile("one", std::string(512, '1')), "--dir", PathOf("first"), "--disk",
                                 PutFile("two", std::string(512, '2')), "--dir", PathOf("second"), "--", "-nostartup"}),
                        "type fs0:\\a1\\x\ntype fs1:\\x\ndblk blk0 0 1\ndblk blk1 0 1\n");
  EXPECT_THAT(Run.Output, testing::ContainsRegex("\nplain\n.*\nsecond\n.*\\*1111.*\\*2222"));
  EXPECT_EQ(FileContent("first/a[1]/b[2]/x"), "bracketed\n");
}

TEST_P(Shell, PlainOutputHasLinesAsTheyLastStoodAndPagesRowByRow) {
  std::string Long(100, 'w');
  // The backspace takes back the x before the line is written, so only "abc" comes out, and a line
  // of 100 characters comes out unbroken.
  EXPECT_EQ(RunProgram(CommandToRun({}), "echo abx\bc\necho " + Long + "\n").Output,
            "Shell> echo abc\nabc\nShell> echo " + Long + "\n" + Long + "\nShell> ");
  EXPECT_THAT(RunProgram(Command({"--foyer"})).Output, testing::ContainsRegex("Front Page *\n"));
}

TEST_P(Shell, ATerminalEditsCompletesAndInterrupts) {
  PutFile("work/wait.nsh", "@pause\n@echo not reached");
  PutFile("work/words.txt", "completed");
  TerminalSession User{CommandToRun({"fs0:"})};
  ASSERT_TRUE(User.Expect("FS0:\\> "));
  // Tab completes "wo" to words.txt, as wait.nsh does not match; the Home key then puts the
  // missing t in front.
  User.Type("ype wo\t\x1B[Ht\r");
  ASSERT_TRUE(User.ExpectOnScreen("FS0:\\> type words.txt\ncompleted\nFS0:\\>"));
  User.Type("wait\r");
  ASSERT_TRUE(User.Expect("to continue:"));
  User.Type("\x03");
  ASSERT_TRUE(User.Expect("FS0:\\> "));
  EXPECT_THAT(User.Skipped(), testing::Not(testing::HasSubstr("not reached")));
  // Up twice passes "wait" and recalls the type command, to which a redirection to a volume that
  // does not exist is added.
  User.Type("\x1B[A\x1B[A 2> fs9:x\r");
  ASSERT_TRUE(User.ExpectOnScreen("FS0:\\> type words.txt 2> fs9:x\nUnable to redirect file."));
}

using QemuShell = ProcessTest;

// There the memory map lists only RAM, and the device tree says where the devices' registers are.
TEST_F(QemuShell, MappedIoReachesTheRegistersOfDevicesAndNoOtherAddress) {
  // The first register may hold any value, so only its form is checked. The second reads
  // 0x74726976, the bytes 76 69 72 74 in little-endian order. The third is refused, and the next
  // command shows that the Shell lives on.
  auto Run = RunProgram(Command(MACHINE::Qemu, {"--", "-nostartup", "-nomap", "-noversion"}),
                        "mm 9000018 -w 4 -mmio -n\nmm A000000 -w 4 -mmio -n\nmm C000000 -w 4 -mmio -n\necho alive\n");
  EXPECT_THAT(Run.Output, testing::ContainsRegex("\nMMIO  0x0000000009000018 : 0x[0-9A-F]{8}\n"));
  EXPECT_THAT(Run.Output,
              testing::HasSubstr("\nMMIO  0x000000000A000000 : 0x74726976\n"));  // "virt", Virtio 1.2, 4.2.2
  EXPECT_THAT(Run.Output, testing::HasSubstr("\nmm: Unable to access address 000000000C000000: Unsupported\n"
                                             "Shell> echo alive\nalive\n"));
}

}  // namespace
