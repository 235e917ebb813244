// From the Shell's entry point to its prompt, and out again.
#include "platform/base/variable.h"
#include "platform/uefi/collation.h"
#include "platform/uefi/hii.h"
#include "shell/lib/environment.h"
#include "tests/shell/probe_commands.h"

namespace {

class StartUp : public ProbedShellTest {
 protected:
  // Starts a Shell on a rebooted machine, and gives what it printed until its prompt or its end.
  std::string Boot(const std::string& Options) { return StartShell("-nomap -noversion " + Options); }

  static std::string Countdown(int Seconds) {
    return "Press ESC in " + std::to_string(Seconds) + " seconds to skip startup.nsh or any other key to continue.\n";
  }
};

TEST_F(StartUp, ShowsTheBannerAndPublishesItsVariables) {
  EXPECT_THAT(StartShell("-NoStartup -nomap"),
              testing::MatchesRegex("UEFI Interactive Shell v2\\.2\nCorvane\nUEFI v2\\.100 \\(.+, 0x[0-9A-F]{8}\\)\n"));
  EXPECT_EQ(ScreenRow(3), "Shell>");
  EXPECT_EQ(AttributeAt(0, 3), EFI_YELLOW);
  EXPECT_EQ(Run("echo %uefishellsupport% %uefishellversion% %uefiversion% %nonesting%"), "3 2.2 2.100 False\n");
  EXPECT_TRUE(Protocol().IsRootShell());
}

TEST_F(StartUp, CountsDownAndRunsTheScriptUnlessEscapeIsPressed) {
  PutFile("startup.nsh", "@echo ran %0 %1.");
  const std::string Ran = "ran %0 .\n";
  EXPECT_EQ(Boot(""), Countdown(1) + Ran);  // each second overwrites the one before
  EXPECT_EQ(Boot("-nointerrupt"), "\n" + Ran);
  EXPECT_EQ(Boot("-startup -nostartup -delay 0 echo unused"), "\n" + Ran);
  EXPECT_EQ(Boot("-nostartup"), "");

  struct CASE {
    std::string Options;
    EFI_KEY_DATA Key;
    std::string Output;
  };
  for (const auto& [Options, Key, Output] :
       {CASE{"-delay", ScanKey(SCAN_ESC), Countdown(5)}, {"-delay :0x10", CharacterKey(u'x'), Countdown(16) + Ran}}) {
    LeaveShell();
    Reboot();
    Console().Keys.Press(Key);
    EXPECT_EQ(Boot(Options), Output);
  }
}

TEST_F(StartUp, RunsALaunchFileWithItsOwnOptions) {
  PutFile("my job.nsh", "@echo %1/%2");
  PutFile("startup.nsh", "@echo unwanted");
  EXPECT_EQ(Boot(R"(-delay "fs0:\my job.nsh" "a b" -exit)"), "a b/-exit\n");
  EXPECT_TRUE(AtPrompt());
}

TEST_F(StartUp, EndsWithWhatItsLaunchLineEndedWith) {
  PutFile("leave.nsh", "exit %1 %2");
  for (auto [Options, Status] : {std::pair{"-exit ver", EFI_SUCCESS},
                                 {"-exit ver -bad", EFI_INVALID_PARAMETER},
                                 {"-exit exit 5", EFI_STATUS{5}},
                                 {"-exit fs0:\\leave.nsh 6", EFI_STATUS{6}},
                                 {"-exit fs0:\\leave.nsh /b 7", EFI_STATUS{7}},
                                 {"-exit bogus", EFI_NOT_FOUND},
                                 {"-exit fs9:", EFI_NOT_FOUND},
                                 {"ver < missing", EFI_NOT_FOUND},
                                 {"-noconsolein ver", EFI_SUCCESS},
                                 {"-exit ver \"open", EFI_INVALID_PARAMETER}}) {
    Boot(Options);
    EXPECT_EQ(Finish(), Status) << Options;
  }
  EXPECT_EQ(Boot("-bogus"), "The argument '-bogus' is incorrect.\n");
  EXPECT_EQ(Finish(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Boot("-noconsoleout -exit ver"), "");
}

TEST_F(StartUp, TakesOptionsAndALaunchFileFromShellOptToo) {
  auto SetShellOpt = [](StringView Text) {
    ASSERT_OK(WriteVariable(u"ShellOpt", SHELL_ENV_NAMESPACE_GUID, 3, BytesOf(Text)));
  };
  PutFile("l.nsh", "@echo [%1] [%2]");
  struct CASE {
    StringView Stored;
    std::string Options, Output;
  };
  for (const auto& [Stored, Options, Output] : {CASE{u"-nomap -noversion", "echo a b", "a b\n"},
                                                {u"fs0:\\l.nsh arg1", "-nomap -noversion", "[arg1] []\n"},
                                                {u"-noversion fs0:\\l.nsh arg1", "-nomap", "[arg1] []\n"},
                                                {u"fs1:\\SHELL.efi -nomap -noversion", "fs0:\\l.nsh x", "[x] []\n"}}) {
    SetShellOpt(Stored);
    EXPECT_EQ(StartShell(Options), Output) << ToUtf8(Stored);
  }

  // Without load options, the variable's first word is still no name of the Shell's.
  SetShellOpt(u"fs0:\\l.nsh arg1");
  LeaveShell();
  Reboot();
  LoadServices();
  EFI_HANDLE Image = LoadImage("Shell", "");
  Start([&] { return BootServices->StartImage(Image, nullptr, nullptr); });
  EXPECT_THAT(TakeOutput(), testing::HasSubstr("[arg1] []\n"));
}

TEST_F(StartUp, ANestedShellBorrowsTheProtocolsAndGivesThemBack) {
  const std::string Nested = "fs1:\\Shell.efi -nostartup -nomap -noversion";
  auto* Outer = &Protocol();
  Run(Nested);
  EXPECT_NE(&Protocol(), Outer);
  EXPECT_FALSE(Protocol().IsRootShell());
  EXPECT_EQ(Run("echo inner"), "inner\n");

  StartShell();
  Outer = &Protocol();
  Run(Nested + " -exit ver -bad >v said");
  EXPECT_EQ(LastError(), SHELL_INVALID_PARAMETER);
  EXPECT_EQ(Variable("said"), "ver: Unknown flag - '-bad'");
  EXPECT_EQ(&Protocol(), Outer);
  Run(Nested + " -exit fs1:");
  EXPECT_EQ(Variable("cwd"), "FS0:") << "or the next nested Shell would work in the wrong directory";

  PutFile("lines", "echo one\r\necho two");
  SetVariable("line", "echo three");
  const std::string NoKeys = "No SimpleTextInputEx was found. CTRL-based features are not usable.\n";
  ExpectOutputs({
      {Nested + " <a lines", NoKeys + NoKeys + "FS0:\\> echo one\none\nFS0:\\> echo two\ntwo\n"},
      {Nested + " -nointerrupt <v line", NoKeys + "FS0:\\> echo three\nthree\n"},
      {Nested + " -nointerrupt < NUL", NoKeys},
  });
}

TEST_F(StartUp, NeedsACollationButNoVolume) {
  auto RunWithout = [&](const EFI_GUID& Missing) {
    Reboot();
    LoadServices();
    EFI_HANDLE Image = LoadImage("Shell", "Shell.efi -nomap -noversion -exit echo ran");
    for (EFI_HANDLE Handle : HandlesWith(Missing).value())
      EXPECT_OK(BootServices->UninstallProtocolInterface(Handle, &Missing, *HandleProtocol(Handle, Missing)));
    Start([&] { return BootServices->StartImage(Image, nullptr, nullptr); });
    return Finish();
  };
  EXPECT_EQ(RunWithout(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid), EFI_SUCCESS);
  EXPECT_EQ(TakeOutput(), "ran\n");
  EXPECT_EQ(RunWithout(EFI_UNICODE_COLLATION_PROTOCOL::Guid), EFI_NOT_FOUND);
  EXPECT_EQ(TakeOutput(), "");
}

TEST_F(StartUp, LeavesOutASetWhoseMessagesAreRefused) {
  EXPECT_EQ(Run("echo %profiles%"), ";Driver1;Debug1;network1;\n");
  auto* Database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>().value();
  static decltype(Database->NewPackageList) Register;
  Register = Database->NewPackageList;
  Database->NewPackageList = [](auto* This, auto* List, EFI_HANDLE Driver, EFI_HII_HANDLE* Handle) {
    bool IsDebugSet = *ReadAt<EFI_GUID>(BytesOf(*List)) == "25F200AA-D3CB-470A-BF51-E7D162D22E6F"_guid;
    return IsDebugSet ? EFI_DEVICE_ERROR : Register(This, List, Driver, Handle);
  };
  PutFile("look.nsh", "@echo %profiles%\n@dmem");
  EXPECT_EQ(Run("fs1:\\Shell.efi -nomap -noversion -exit look.nsh"),
            ";Driver1;Install1;network1;\n" + NotRecognized("dmem"));
}

TEST_F(StartUp, GivesEverythingBackWhicheverAllocationFails) {
  EFI_HANDLE Image = nullptr;
  EFI_SYSTEM_TABLE Before{};
  auto Prepare = [&] {
    LoadServices();
    Image = LoadImage("Shell", "Shell.efi -nomap -exit ver -s");
    Before = *SystemTable;
  };
  auto Work = [&] {
    Start([&] { return BootServices->StartImage(Image, nullptr, nullptr); });
    Finish();
  };
  auto Verify = [&](bool Struck) {
    EXPECT_TRUE(EqualBytes(BytesOf(*SystemTable), BytesOf(Before)));
    if (!Struck) EXPECT_THAT(TakeOutput(), testing::EndsWith("\n2.2\n"));
  };
  EXPECT_GT(SweepFaults({.Prepare = Prepare, .Work = Work, .Verify = Verify, .Stride = 5}), 20u);
}

}  // namespace
