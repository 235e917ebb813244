// One line from the prompt to its command: splitting, expansion, redirection, pipes, variables and scripts.
#include <filesystem>

#include "platform/base/variable.h"
#include "shell/lib/environment.h"
#include "tests/shell/probe_commands.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

using CommandLines = ProbedShellTest;
using Redirection = ProbedShellTest;
using Pipes = ProbedShellTest;
using Environment = ProbedShellTest;
using ScriptRunner = ProbedShellTest;

const std::string BadParameter = "Command Error Status: Invalid Parameter\n";
const std::string BadRedirection = "Unable to redirect file.\n" + BadParameter;

TEST_F(CommandLines, SplitIntoArguments) {
  ExpectOutputs({
      {"  args   a  b ", "[a][b]\n"},
      {R"(args "a b" x"c d"y"e" "")", "[a b][xc dye][]\n"},
      {R"(args a^ b ^^ ^"q ^x end^)", "[a b][^][\"q][x][end]\n"},
      {"args a^#b # comment", "[a#b]\n"},
      {"   # nothing but a comment", ""},
      {R"("ARGS" x)", "[x]\n"},
      {R"(args "open)", BadParameter},
      {R"("open)", NotRecognized("\"open")},
  });
}

TEST_F(CommandLines, ExpandVariablesAndDropUndefinedOnes) {
  SetVariable("name", "a b");
  ExpectOutputs({
      {R"(args %name% "%name%" %name%%name%)", "[a][b][a b][a][ba][b]\n"},
      {"args ^%name^%", "[%name%]\n"},
      {R"(args x%NAME%y "in %missing% quotes")", "[xy][in  quotes]\n"},
      {"args 5% of 10% %1a% %%", "[5%][of][10%][%1a%][%%]\n"},
      {R"(args "%a"b% "x" %gone%)", "[%ab%][x]\n"},
      {"%missing%", NotRecognized("")},
  });
}

TEST_F(CommandLines, ThatGrowWithoutBoundsAreRefused) {
  for (char Name = 'a'; Name < 'z'; ++Name) {
    std::string Next = {'%', static_cast<char>(Name + 1), '%'};
    SetVariable({&Name, 1}, Next + Next + Next);
  }
  EXPECT_EQ(Run("args %a%"), "Command Error Status: Bad Buffer Size\n");
}

TEST_F(CommandLines, ReplaceOnlyTheFirstWordByItsAliasAndOnlyOnce) {
  ASSERT_OK(Protocol().SetAlias(u"args first", u"Show", false, true));
  ASSERT_OK(Protocol().SetAlias(u"show", u"again", true, true));
  ASSERT_OK(Protocol().SetAlias(u"args shadowed", u"getmtc", false, true));
  ExpectOutputs({{"SHOW show", "[first][show]\n"}, {"again", NotRecognized("show")}});
  EXPECT_THAT(Run("getmtc"), testing::Not(HasSubstr("shadowed")));
}

TEST_F(CommandLines, WithAQuestionMarkOptionAskForHelp) {
  EXPECT_EQ(Run("echo -?"), Run("help echo"));
  EXPECT_EQ(Run("args a? -x?"), "[a?][-x?]\n");
}

TEST_F(CommandLines, SetLastErrorUnlessTheCommandLeavesItAlone) {
  EXPECT_EQ(Run("fail 7"), "");
  EXPECT_EQ(Run("echo %lasterror%"), "0x7\n");
  EXPECT_EQ(Run("echo %lasterror%"), "0x7\n");
  for (std::string Word : {"bogus", "fs0:x", "a:b:"}) {
    Run("ver");
    EXPECT_EQ(Run(Word + " x"), NotRecognized(Word));
    EXPECT_EQ(Variable("lasterror"), "0xE");
  }
}

TEST_F(CommandLines, FindScriptsBeforeImagesAndCommandsBeforeBoth) {
  PutFile("efi/tools/job.nsh", "@echo script");
  PutFile("efi/tools/job.efi", "no image");
  PutFile("ver", "no image");
  PutFolder("folder");
  ExpectOutputs(
      {{"job", "script\n"}, {"JOB.NSH", "script\n"}, {"ver -s", "2.2\n"}, {"folder", NotRecognized("folder")}});
  EXPECT_THAT(Run("job.efi"), HasSubstr("Command Error Status: "));
  EXPECT_NE(LastError(), SHELL_SUCCESS);
}

TEST_F(CommandLines, ChangeTheMappingAndNoticeWhenTheDirectoryIsGone) {
  PutFolder("a[1]");
  EXPECT_EQ(Run("fs9:"), "'fs9:' is not a valid mapping.\n");
  ASSERT_OK(Protocol().SetCurDir(nullptr, u"fs0:\\a[1]"));
  Run("ver");
  EXPECT_EQ(Variable("cwd"), "FS0:\\a[1]");
  std::filesystem::remove(HostPath("a[1]"));
  Run("ver");
  EXPECT_EQ(Variable("cwd"), std::nullopt);
  EXPECT_THAT(ScreenText(), EndsWith("\nShell>"));
}

TEST_F(Redirection, EveryFileTokenCreatesOrAppends) {
  struct CASE {
    std::string Command, Token, Before, After;
  };
  const std::string Old = UnicodeFile("old\r\n"), New = UnicodeFile("new\r\n"), Both = UnicodeFile("old\r\nnew\r\n");
  for (const auto& [Command, Token, Before, After] : std::initializer_list<CASE>{
           {"echo", ">", Both, New},
           {"echo", "1>", Both, New},
           {"complain", "2>", Both, New},
           {"echo", ">a", Both, "new\r\n"},
           {"echo", "1>a", Both, "new\r\n"},
           {"complain", "2>a", Both, "new\r\n"},
           {"echo", ">>", Old, Both},
           {"echo", "1>>", Old, Both},
           {"complain", "2>>", Old, Both},
           {"echo", ">>a", "old\r\n", "old\r\nnew\r\n"},
           {"echo", "1>>a", "old\r\n", "old\r\nnew\r\n"},
           {"echo", ">>", "", New},
           {"complain", "2>>", "", New},
           {"echo", ">>a", "", "new\r\n"},
       }) {
    PutFile("my log", Before);
    EXPECT_EQ(Run(Command + " new " + Token + "  \"my log\" ignored"), "") << Token;
    EXPECT_EQ(FileContent("my log"), After) << Token;
  }
  EXPECT_EQ(Run("rows 1 >> made\\new"), "");
  EXPECT_EQ(FileContent("made/new"), UnicodeFile("row 1\r\n"));
}

TEST_F(Redirection, EveryVariableTokenCreatesOrAppends) {
  for (auto [Line, Value] : {LINE_CASE{"echo new >v x", "new"},
                             {"echo new 1>v %x", "new"},
                             {"complain new 2>v x", "new"},
                             {"echo new >>v ^%x^%", "oldnew"},
                             {"echo new 1>>v x", "oldnew"},
                             {"complain new 2>>v x", "oldnew"},
                             {"rows 2 >v x", "row 1\r\nrow 2"}}) {
    SetVariable("x", "old");
    EXPECT_EQ(Run(Line), "") << Line;
    EXPECT_EQ(Variable("x"), Value) << Line;
    EXPECT_EQ(ToUtf8(Protocol().GetEnv(u"x")), Value) << Line;
  }
  Run("fail 0 >v x");
  EXPECT_EQ(Variable("x"), std::nullopt);
  EXPECT_EQ(Protocol().GetEnv(u"x"), nullptr);
}

TEST_F(Redirection, InputArrivesAsKeysAndAsAFile) {
  PutFile("wide", UnicodeFile("wide\r\n"));
  PutFile("narrow", "narrow\r\n");
  PutFile("binary", {"a\0b", 3});
  SetVariable("text", "held\r\n");
  ExpectOutputs({{"keys < wide", "wide\n"}, {"keys <a narrow", "narrow\n"}, {"keys <v text", "held\n"}});
  Run("slurp <v text");
  EXPECT_EQ(Slurped, UnicodeFile("held\r\n").substr(2)) << "once, and then the end, as from a file";
  Run("slurp <a narrow");
  EXPECT_EQ(Slurped, UnicodeFile("narrow\r\n").substr(2));
  Run("slurp <a binary");
  EXPECT_EQ(SlurpStatus, EFI_UNSUPPORTED);

  PutFile("borrow.nsh", "@fail 0 <a >i\n@keys");
  EXPECT_EQ(Run("borrow.nsh < wide"), "wide\n") << "the script's input stays open";
}

TEST_F(Redirection, ThatLosesOutputFailsTheCommand) {
  static EFI_STATUS Refusal;
  AddCommand(u"spoil", [](Parameters& Given) {
    Given.StdOut->Write = [](EFI_FILE_PROTOCOL*, size_t*, const void*) { return Refusal; };
  });
  PutFile("job.nsh", "@spoil\n@ver");
  for (auto [Status, Expected] :
       {std::pair{EFI_DEVICE_ERROR, SHELL_DEVICE_ERROR}, {EFI_WRITE_PROTECTED, SHELL_WRITE_PROTECTED}}) {
    Refusal = Status;
    Run("job.nsh > log");
    EXPECT_EQ(LastError(), Expected);
  }
}

TEST_F(Redirection, NeedsBlanksAroundItsTokenAndNoQuotes) {
  ExpectOutputs({{R"(args "a > b" c>d >)", "[a > b][c>d][>]\n"}, {"echo gone > nul", ""}, {"echo gone >> NULL", ""}});
  EXPECT_TRUE(std::filesystem::is_empty(HostPath("")));
}

TEST_F(Redirection, ThatIsRefusedRunsNothingAndLosesNothing) {
  PutFile("wide", UnicodeFile("kept"));
  PutFile("narrow", "kept");
  PutFolder("folder");
  SetVariable("lasting", "kept", false);
  for (std::string Tokens : {"> wide 1> b", "> wide >v b", "> wide 2> WIDE", "> wide < wide", ">v a 2>v a",
                             ">v lasting", "2>>v lasting", ">> narrow", ">>a wide", "2>> narrow", "<v missing",
                             "> \"\"", "> \"wide", "connect -r > wide", ">> a 1> b < c < d"})
    EXPECT_EQ(Run("args " + Tokens), BadRedirection) << Tokens;
  ExpectOutputs({
      {"args > wide > b", "Redundant redirection specified.\nCommand Error Status: Not Found\n"},
      {"args > wide < missing", "Unable to redirect file.\nCommand Error Status: Not Found\n"},
      {"args > folder", "Unable to redirect file.\nCommand Error Status: Access Denied\n"},
  });
  // A pipe stands in for the console as a file does.
  EXPECT_EQ(Run("args connect -r | args"), BadRedirection + "Invalid use of pipe (|).\n");
  EXPECT_EQ(FileContent("wide"), UnicodeFile("kept"));
  EXPECT_EQ(FileContent("narrow"), "kept");
  EXPECT_EQ(Variable("lasting"), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("folder")));
}

TEST_F(Redirection, KeepsTheSystemTableWholeAndPutsItBack) {
  auto HasRightCrc = [] {
    EFI_SYSTEM_TABLE Copy = *SystemTable;
    uint32_t Crc = Copy.Hdr.CRC32 = 0;
    BootServices->CalculateCrc32(&Copy, Copy.Hdr.HeaderSize, &Crc);
    return Crc == SystemTable->Hdr.CRC32;
  };
  size_t Columns = 0, Rows = 0;
  AddCommand(u"look", [&](Parameters&) {
    EXPECT_TRUE(HasRightCrc());
    EXPECT_EQ(*HandleProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>(SystemTable->ConsoleOutHandle), SystemTable->ConOut);
    SystemTable->ConOut->QueryMode(SystemTable->ConOut, 0, &Columns, &Rows);
  });
  StartShell();
  EFI_SYSTEM_TABLE Before = *SystemTable;
  Run("look > out 2> err < NUL");
  EXPECT_EQ(std::pair(Columns, Rows), (std::pair<size_t, size_t>{80, 25}));
  EXPECT_TRUE(EqualBytes(BytesOf(*SystemTable), BytesOf(Before)));
  EXPECT_TRUE(HasRightCrc());
}

TEST_F(Pipes, CarryTextInEitherEncoding) {
  Run("args x | slurp");
  EXPECT_EQ(Slurped, UnicodeFile("[x]\r\n"));
  Run("args x |a slurp");
  EXPECT_EQ(Slurped, "[x]\r\n");
  Run("fail 0 | slurp");
  EXPECT_EQ(Slurped, "");
  // What goes to ConOut goes down the pipe as well, and at the end of the line ConOut is the screen again.
  Run("rows 2 | slurp");
  EXPECT_EQ(Slurped, UnicodeFile("row 1\r\nrow 2\r\n"));
  Run("echo x | rows 1 |a slurp");
  EXPECT_EQ(Slurped, "row 1\r\n");
  EXPECT_EQ(Run("rows 1"), "row 1\n");
  PutFile("inner.nsh", "@echo one\n@echo two >v x\n@echo three | keys");
  ExpectOutputs({
      {"echo one | keys", "one\n"},
      {"echo one |a keys | keys |a keys", "one\n"},
      {"echo one |args two", "[two]\n"},
      {R"(args "a|b" c^|d)", "[a|b][c|d]\n"},
      {"inner | keys", "one\nthree\n"},
  });
}

TEST_F(Pipes, AreCheckedBeforeAnythingRuns) {
  const std::string Invalid = "Invalid use of pipe (|).\n";
  ExpectOutputs({
      {"complain ran | keys | bogus", NotRecognized("bogus")},
      {"complain ran |", Invalid},
      {"complain ran |a", Invalid},
      {"complain ran || keys", Invalid},
      {"| keys", Invalid},
      {"echo x > file | complain ran", BadRedirection + Invalid},
      {"echo x | keys < file", BadRedirection + Invalid},
  });
  std::string Endless = "echo x";
  for (int Stage = 0; Stage < 200; ++Stage) Endless += "|keys";
  EXPECT_EQ(Run(Endless), "Command Error Status: Out of Resources\n");
}

TEST_F(Environment, StoresValuesWithoutAndAliasesWithATerminator) {
  uint32_t Attributes = 0;
  SetVariable("Name", "ab", false);
  EXPECT_EQ(ReadVariable(u"Name", SHELL_ENV_NAMESPACE_GUID, &Attributes)->size(), 4u);
  EXPECT_EQ(Attributes, 3u);
  SetVariable("Name", "c");
  EXPECT_EQ(ToUtf8(Protocol().GetEnvEx(u"Name", &Attributes)), "c");
  EXPECT_EQ(Attributes, 2u);
  SetVariable("Name", "");
  EXPECT_EQ(Protocol().GetEnv(u"Name"), nullptr);

  ASSERT_OK(Protocol().SetAlias(u"ver", u"MiXed", false, false));
  EXPECT_EQ(ReadVariable(u"mixed", SHELL_ALIAS_NAMESPACE_GUID, &Attributes)->size(), 8u);
  EXPECT_EQ(Attributes, 3u);
  EXPECT_THAT(ToUtf8(Protocol().GetAlias(nullptr, nullptr)), testing::AllOf(HasSubstr("mixed;"), EndsWith(";")));
  ASSERT_OK(Protocol().SetAlias(u"MIXED", nullptr, true, false));
  EXPECT_EQ(Protocol().GetAlias(u"mixed", nullptr), nullptr);
}

TEST_F(Environment, ListsNamesInTheOrderOfTheirFirstSettingAndFindsForeignOnes) {
  for (auto* Name : {"b", "a", "b"}) SetVariable(Name, "1");
  std::string Names;
  for (StringView Name = Protocol().GetEnv(nullptr); !Name.empty(); Name = Name.data() + Name.size() + 1)
    Names += ToUtf8(Name) + ",";
  EXPECT_THAT(Names, EndsWith(",b,a,"));
  ASSERT_OK(WriteVariable(u"foreign", SHELL_ENV_NAMESPACE_GUID, 2, BytesOf(StringView{u"found"})));
  EXPECT_EQ(ToUtf8(Protocol().GetEnv(u"foreign")), "found");
  EXPECT_EQ(Run("echo %foreign%"), "found\n");
}

TEST_F(Environment, RefusesTheShellsOwnNames) {
  for (auto* Name : {u"CWD", u"lasterror", u"profiles", u"uefiversion", u"nonesting", u""})
    EXPECT_EQ(Protocol().SetEnv(Name, u"x", true), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Protocol().SetAlias(u"ver", u"CAT", true, true), EFI_ACCESS_DENIED);
  EXPECT_EQ(Protocol().SetAlias(u"cat", nullptr, true, true), EFI_ACCESS_DENIED);
  StartShell("-nostartup -nonest");
  EXPECT_EQ(Variable("nonesting"), "True");
  EXPECT_OK(Protocol().SetEnv(u"nonesting", u"False", true));
}

TEST_F(Environment, KeepsTheOldValueWhenTheStoreRefusesTheNewOne) {
  const std::u16string TooLarge(4 << 20, u'x');
  SetVariable("kept", "old", false);
  for (bool Volatile : {false, true}) {
    EXPECT_TRUE(Failed(Protocol().SetEnv(u"kept", TooLarge.c_str(), Volatile)));
    EXPECT_EQ(Run("echo %kept%"), "old\n");
  }
  StartShell();
  EXPECT_EQ(Run("echo %kept%"), "old\n");
}

TEST_F(ScriptRunner, ReplacesPositionalParameters) {
  EXPECT_EQ(RunScript({"args %0 %1 %2 %3 %4"}, R"(one "t w o" a%5b)"), "[fs0:\\test.nsh][one][t w o][a%5b][]\n");
}

TEST_F(ScriptRunner, EchoesLinesButNotLabelsCommentsOrSilentOnes) {
  PutFile("echoes.nsh",
          UnicodeFile("# comment\r\n\r\n  echo a^#b ^:c # cut\r\n\t:label\r\n  # indented\r\n@echo quiet\r\n"
                      "@echo -off\r\necho off\r\n@ver -s"));
  for (int Round = 0; Round < 2; ++Round)
    EXPECT_EQ(Run("echoes"), "FS0:\\>   echo a^#b :c \na#b :c\nquiet\noff\n2.2\n");
}

TEST_F(ScriptRunner, GoesOnAfterAFailingCommandButNotAfterAFailingLine) {
  EXPECT_EQ(RunScript({"fail 2", "bogus", "", "# four", "fail 21", "echo never"}),
            NotRecognized("bogus") + "Script Error Status: Aborted (line number 5)\n");
  EXPECT_EQ(RunScript({"echo \"open", "echo never"}), "Script Error Status: Invalid Parameter (line number 1)\n");
  PutFile("inner.nsh", "fail 21");
  EXPECT_EQ(RunScript({"inner", "echo outer"}), "Script Error Status: Aborted (line number 1)\nouter\n");
}

TEST_F(ScriptRunner, EndsAtCtrlC) {
  AddCommand(u"interrupt", [&](Parameters&) { Console().Keys.Press(ControlKey(u'c')); });
  EXPECT_EQ(RunScript({"echo before", "interrupt", "echo never"}), "before\n");
}

TEST_F(ScriptRunner, RefusesOverLongLinesAndBinaryFiles) {
  const std::string Longest = "fail 0 " + std::string(7999 - 7, 'x');
  const std::string TooLong = "Script Error Status: Bad Buffer Size (line number 1)\n";
  EXPECT_EQ(RunScript({Longest + "# a comment does not count", "echo ran"}), "ran\n");
  EXPECT_EQ(RunScript({Longest + "x", "echo never"}), TooLong);
  EXPECT_EQ(RunScript({Longest.substr(0, 7990) + "%1"}, "a-long-argument"), TooLong);
  PutImage("Shell", "binary.nsh");
  EXPECT_EQ(Run("binary.nsh"), "Script Error Status: Load Error (line number 1)\n");
}

TEST_F(ScriptRunner, StopsAScriptThatCallsItselfWithoutEnd) {
  for (const char* Line : {"test.nsh", "test.nsh | test.nsh"}) {
    EXPECT_EQ(RunScript({Line, Line}), "Command Error Status: Out of Resources\n") << Line;
    EXPECT_EQ(LastError(), SHELL_OUT_OF_RESOURCES);
  }
  EXPECT_EQ(RunScript({"echo well"}), "well\n");
  EXPECT_THAT(RunScript({"fs1:\\Shell.efi -nomap -noversion -exit fs0:\\test.nsh"}), HasSubstr("Out of Resources"));
  EXPECT_TRUE(AtPrompt());
}

TEST_F(CommandLines, SurviveEveryFailedAllocation) {
  auto Prepare = [&] {
    PutFile("job.nsh", "@echo %1 %name% >>a log\n@cat log |a echo x >v name");
    SetVariable("name", "old");
  };
  auto Verify = [&](const std::string&, bool Struck) {
    EXPECT_EQ(Run("echo alive"), "alive\n");
    EXPECT_EQ(Variable("name").value_or(""), ToUtf8(ViewOf(Protocol().GetEnv(u"name"))));
    if (!Struck) EXPECT_EQ(FileContent("log"), "one old\r\n");
  };
  EXPECT_GT(SweepLine({.Line = "job one <v name", .Prepare = Prepare, .Verify = Verify, .Stride = 5}), 20u);
}

}  // namespace
