// The general commands: ver, getmtc, echo, alias, cls, pause, touch and type.
#include <filesystem>

#include "platform/base/protocol.h"
#include "tests/fixture/shell_test.h"

using namespace std::string_literals;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// The touch tests age a file with PutOldFile, run a command and then ask WasTouched. The memory
// test at the end also uses the text "old" that PutOldFile writes, as the sign that type printed
// the file.
class GeneralCommands : public ShellTest {
 protected:
  static constexpr std::chrono::sys_seconds LongAgo = std::chrono::sys_days{std::chrono::year{1999} / 1 / 1};

  // The time is set after the content, because writing the file would renew it again.
  void PutOldFile(std::string_view Name) {
    PutFile(Name, "old");
    std::filesystem::last_write_time(HostPath(Name), std::chrono::file_clock::from_sys(LongAgo));
  }

  // Any time other than LongAgo counts as touched, so the new time itself is not checked. The
  // answer means something only for a file that PutOldFile made; a file from PutFile alone would
  // count as touched.
  bool WasTouched(std::string_view Name) {
    return std::filesystem::last_write_time(HostPath(Name)) != std::chrono::file_clock::from_sys(LongAgo);
  }
};

TEST_F(GeneralCommands, RefuseWrongArguments) {
  for (auto [Line, Message] : std::initializer_list<std::pair<const char*, const char*>>{
           {"ver 1", "ver: Too many arguments\n"},
           {"ver -x", "ver: Unknown flag - '-x'\n"},
           {"ver -s -t -_pa", "ver: Flags conflict with - '-t or -terse' and '-s'\n64\n"},
           {"getmtc 1", "getmtc: Too many arguments\n"},
           {"alias -d", "alias: Too few arguments\n"},
           {"alias -d a b", "alias: Too many arguments\n"},
           {"alias -v a", "alias: Too few arguments\n"},
           {"alias a b c", "alias: Too many arguments\n"},
           {"alias none", "alias: Invalid argument - 'none'\n"},
           {"cls 8", "cls: Invalid argument - '8'\n"},
           {"cls 07", "cls: Invalid argument - '07'\n"},
           {"cls 0 16", "cls: Invalid argument - '16'\n"},
           {"cls 0 f", "cls: Invalid argument - 'f'\n"},
           {"cls -sfo 1", "cls: Too many arguments\n"},
           {"touch", "touch: Too few arguments\n"},
           {"type", "type: Too few arguments\n"},
           {"type -a -u", "type: Invalid argument - '-a & -u'\n"},
       }) {
    // The message must be the whole output. For "ver -s -t -_pa" that includes the 64 printed
    // after the complaint, and the line still has to end with the error code.
    EXPECT_EQ(Run(Line), Message);
    EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER) << Line;
  }
}

TEST_F(GeneralCommands, VerAndGetMtcReportTheFirmware) {
  EXPECT_THAT(Run("ver"),
              MatchesRegex("UEFI Interactive Shell v2.2\nCorvane\nUEFI v2\\.[0-9]+ \\(.+, 0x[0-9A-F]{8}\\)\n"));
  EXPECT_EQ(Run("ver -terse"), "UEFI Interactive Shell v2.2\n");
  EXPECT_EQ(Run("ver -s -_pa"), "2.2\n64\n");

  std::string First = Run("getmtc");
  EXPECT_THAT(First, MatchesRegex("[0-9a-f]{16}\n"));
  // The texts can be compared in place of the numbers: both have 16 digits with leading zeros, and
  // '0' to '9' sort before 'a' to 'f'.
  EXPECT_GT(Run("getmtc"), First);
  // The value has a short upper and a short lower half, 0xABC and 0xF, so a half printed without
  // its leading zeros would show. The lambda captures nothing, as it must convert to a plain
  // function pointer, and the old function goes back in after the check.
  auto Counter = std::exchange(BootServices->GetNextMonotonicCount, [](uint64_t* Count) {
    *Count = 0xABC0000000F;
    return EFI_SUCCESS;
  });
  EXPECT_EQ(Run("getmtc"), "00000abc0000000f\n");
  BootServices->GetNextMonotonicCount = Counter;
}

TEST_F(GeneralCommands, EchoPrintsOrSwitchesAndKeepsLastError) {
  // This failure leaves an error code behind on purpose. The last line of the test expects it
  // unchanged, which shows that none of the echo commands between them sets the code.
  Run("ver 1");
  // Blanks between words shrink to one, blanks inside quotes stay, the quotes go, and -5 is
  // printed as text where other commands would refuse an unknown flag.
  EXPECT_EQ(Run("echo a   \"b  c\" -5"), "a b  c -5\n");
  EXPECT_EQ(Run("echo"), "Echo is on.\n");
  EXPECT_EQ(Run("echo -off text"), "");
  EXPECT_EQ(Run("echo"), "Echo is off.\n");
  EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER);
}

TEST_F(GeneralCommands, AliasesAreDefinedShownKeptAndDeleted) {
  // With -v the alias lasts only as long as this Shell and is listed with a star. The next alias
  // is defined without -v, so the two can be told apart after LeaveShell.
  Run("alias -v hi \"echo Hello\"");
  Run("alias v ^\"ver^\"");
  EXPECT_EQ(Run("hi there"), "Hello there\n");
  // The name is found whatever its case, and it is printed as it was typed here, not as it was
  // defined.
  EXPECT_EQ(Run("alias HI"), "*         HI:echo Hello\n");
  EXPECT_THAT(Lines(Run("alias")), testing::IsSupersetOf({"         cat:type", "*         hi:echo Hello"}));
  EXPECT_EQ(Run("alias -d cat"), "alias: Access denied.\n");
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);

  // From here on hi has to be gone, while v, defined without -v, must still be there and can be
  // deleted.
  LeaveShell();
  EXPECT_EQ(Run("alias -d hi"), "alias: 'hi' does not exist.\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
  EXPECT_EQ(Run("alias v"), "           v:ver\n");
  EXPECT_EQ(Run("alias -d v"), "");
  EXPECT_THAT(Run("alias v"), HasSubstr("Invalid argument"));
}

TEST_F(GeneralCommands, ClsClearsAndKeepsAColorThatIsNotGiven) {
  Run("echo marker");
  // Both numbers are hexadecimal, background first: 1 and 0f make the attribute 1 * 16 + 15 =
  // 0x1F. The foreground is accepted as 0f, though the table of wrong arguments has a bare f
  // refused.
  Run("cls 1 0f");
  EXPECT_THAT(ScreenText(), testing::Not(HasSubstr("marker")));
  EXPECT_EQ(AttributeAt(40, 10), 0x1F);
  Run("cls 4");
  // Only the background was given, so the foreground 15 remains from the line before. The first
  // field is the whole attribute: 4 * 16 + 15 = 79.
  EXPECT_EQ(Run("cls -sfo"), "ShellCommand,\"cls\"\nConOutAttribInfo,\"79\",\"15\",\"4\"\n");
}

TEST_F(GeneralCommands, PauseLetsAScriptGoOnOrEndsIt) {
  EXPECT_EQ(Run("pause -x"), "The command 'pause' is not allowed outside of a script\n");
  EXPECT_EQ(LastError(), SHELL_UNSUPPORTED);

  // The output stops at the first pause, which waits for a key. After "x" the script runs on to
  // "pause -q", which waits without printing a question, so that answer ends with "one".
  EXPECT_EQ(RunScript({"pause", "echo one", "pause -q", "echo two"}),
            "Enter 'q' to quit, any other key to continue:\n");
  EXPECT_EQ(Answer("x"), "x\none\n");
  // The capital letter quits as well, and "two" must not appear after it.
  EXPECT_EQ(Answer("Q"), "Q\n");
  EXPECT_TRUE(AtPrompt());
}

TEST_F(GeneralCommands, TypeShowsBothEncodingsSafely) {
  // The s suffix keeps the zero byte at the end, which a plain literal would lose. On output the
  // tab, the byte 0x80 and the zero each become a dot, line ends stay line ends, and %N is printed
  // as it stands.
  PutFile("ascii", "50%N\ta\nb\r\n\x80\0"s);
  PutFile("wide", UnicodeFile("é\a"));
  PutFile("bare", "h\0i\0"s);
  PutFile("empty", "");
  EXPECT_EQ(Run("type ascii wide empty"), "50%N.a\nb\n..\né.\n\n");
  // Without a byte order mark the file is read byte by byte, so the zeros show as dots. With -u
  // the same four bytes are two characters.
  EXPECT_EQ(Run("cat bare"), "h.i.\n");
  EXPECT_EQ(Run("type -u bare"), "hi\n");
  // Six dots for six bytes: two of the byte order mark and two for each of the two characters.
  // None of them is printable ASCII.
  EXPECT_EQ(Run("type -a wide"), "......\n");
}

TEST_F(GeneralCommands, TypeCrossesChunksAndEndsOnItsOwnOutput) {
  // The line break straddles offset 4096: '\\r' is the last of the first 4096 bytes and '\\n' the
  // first of the next. A reader that works in blocks of that size has to join the two.
  std::string Long = std::string(4095, 'a') + "\r\n" + std::string(5000, 'b');
  PutFile("long", Long);
  // The output is appended to the file being read, so the file grows while type runs. It must stop
  // at the size it found at the start; reading up to the current end would go on forever. The
  // expected result is the text twice, plus the line end that type adds.
  Run("type long >>a long");
  EXPECT_EQ(FileContent("long"), Long + Long + "\r\n");
}

TEST_F(GeneralCommands, TypePrintsNothingMoreAfterAFailure) {
  PutFile("file", "text");
  PutFolder("folder");
  // Once folder has failed, the text of file is not printed, yet none is still tried and reported.
  // There the command stops: other does not exist either, but gets no message.
  EXPECT_EQ(Run("type folder file none other"), "type: 'folder' is a directory\ntype: Cannot open file - 'none'\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(GeneralCommands, TouchRenewsWhatIsNamedAndNoMore) {
  // The folder [b] has pattern characters in its name. While touch walks down the tree, it must
  // take them as plain letters, or c would be missed.
  for (const char* Name : {"outside", "top/a", "top/[b]/c"}) PutOldFile(Name);
  // Without -r only the folder itself is touched, not what it holds.
  EXPECT_EQ(Run("touch top"), "");
  EXPECT_FALSE(WasTouched("top/a"));
  EXPECT_EQ(Run("touch -r top\\*"), "");
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_TRUE(WasTouched("top/a") && WasTouched("top/[b]/c"));
  EXPECT_FALSE(WasTouched("outside"));
}

TEST_F(GeneralCommands, TouchFailsWhereItCouldNotTouch) {
  for (const char* Name : {"top/locked", "free"}) PutOldFile(Name);
  std::filesystem::permissions(HostPath("top/locked"), std::filesystem::perms::owner_read);
  // In the first and the last line free comes after a name that fails. It must stay old, as the
  // end of the test checks, so a failure ends the command before the next name. Without -r the
  // message gives the bare name, with -r the full path.
  for (auto [Line, Message] : {std::pair{"touch top\\locked free", "touch: Cannot open file - 'locked'\n"},
                               {"touch -r top", "touch: Cannot open file - 'FS0:\\top\\locked'\n"},
                               {"touch none free", "touch: Invalid argument - 'none'\n"}}) {
    EXPECT_EQ(Run(Line), Message);
    EXPECT_EQ(LastError(), SHELL_NOT_FOUND) << Line;
  }

  // With the clock failing, touch has no time to write. It must report that and leave the old
  // time, not write some other one.
  auto GetTime = std::exchange(RuntimeServices->GetTime, Always<EFI_DEVICE_ERROR>);
  EXPECT_THAT(Run("touch free"), HasSubstr("GetTime' failed: Device Error"));
  RuntimeServices->GetTime = GetTime;
  EXPECT_NE(LastError(), SHELL_SUCCESS);
  EXPECT_FALSE(WasTouched("free") || WasTouched("top/locked"));
}

TEST_F(GeneralCommands, LackOfMemoryNeverPassesForSuccess) {
  // The variable is set beforehand, as a Shell without memory may be unable to store the failure.
  auto Prepare = [&] {
    PutOldFile("top/a");
    Run("ver 1");
  };
  SweepLine(
      {.Line = "touch -r top",
       .Prepare = Prepare,
       .Verify = [&](const std::string&, bool) { EXPECT_TRUE(LastError() != SHELL_SUCCESS || WasTouched("top/a")); },
       .Stride = 3});
  SweepLine({.Line = "type top\\a",
             .Prepare = Prepare,
             .Verify = [&](const std::string& Output,
                           bool) { EXPECT_TRUE(LastError() != SHELL_SUCCESS || Output.contains("old")) << Output; },
             .Stride = 3});
}

}  // namespace
