// The library's own routines, called directly, with a stand-in for the shell around them.
#include <gmock/gmock.h>

#include "firmware/host/text.h"
#include "platform/base/event.h"
#include "shell/lib/files/path.h"
#include "shell/lib/registry.h"
#include "shell/lib/text/collation.h"
#include "shell/lib/text/hex_dump.h"
#include "shell/lib/text/numbers.h"
#include "shell/lib/text/prompt.h"
#include "tests/fixture/shell_test.h"

namespace {

class Library : public MachineTest {
 protected:
  Library() {
    Printed.clear();
    WriteStatus = EFI_SUCCESS;
    Shell.ExecutionBreak = Break.Get();
    Shell.WriteFile = [](SHELL_FILE_HANDLE, size_t* Size, const void* Text) {
      Printed += ToUtf8({static_cast<const char16_t*>(Text), *Size / sizeof(char16_t)});
      return WriteStatus;
    };
    ShellProtocol = &Shell;
    ShellParameters = &Parameters;
    Ignore(SelectPlatformCollation());
  }

  ~Library() override {
    ReleaseCommandRegistry();
    ReleaseShellLibraryProtocols();
  }

  static inline std::string Printed;
  static inline EFI_STATUS WriteStatus;
  Event Break = *Event::Create();
  EFI_SHELL_PROTOCOL Shell{};
  EFI_SHELL_PARAMETERS_PROTOCOL Parameters{};
};

// The positional words, and then each option with its value.
std::string Parse(std::vector<const char16_t*> Words, bool AllowNegativeNumbers = false) {
  static constexpr COMMAND_OPTION Table[] = {
      {u"-sfo"},
      {u"-n", OPTION_VALUE},
      {u"-t", OPTION_TWO_VALUES},
      {u"-v", OPTION_VALUE_LIST},
      {u"-s", OPTION_TIME_OFFSET},
      {u"-a", OPTION_PREFIX},
  };
  StringView Problem;
  auto Package = ParseParameterVector(Table, Words, AllowNegativeNumbers, Problem);
  if (!Package) return "refused " + ToUtf8(Problem);
  std::u16string Shown;
  for (size_t Position = 0; auto Word = Package->GetPositionalParameter(Position); ++Position)
    Shown += u"<" + std::u16string{*Word} + u">";
  for (StringView Option : {u"-sfo", u"-n", u"-t", u"-v", u"-s", u"-a", u"-b"}) {
    if (Package->IsOptionPresent(Option)) Shown += u" " + std::u16string{Option};
    if (auto Value = Package->GetOptionValue(Option)) Shown += u"=" + std::u16string{*Value};
  }
  return ToUtf8(Shown);
}

TEST_F(Library, OptionsTakeTheirValues) {
  EXPECT_EQ(Parse({u"cmd", u"a", u"-n", u"5", u"b"}), "<cmd><a><b> -n=5");
  EXPECT_EQ(Parse({u"-v", u"1", u"2", u"3", u"-SFO", u"x"}), "<x> -sfo -v=1 2 3");
  EXPECT_EQ(Parse({u"-t", u"1", u"2", u"3"}), "<3> -t=1 2");
  EXPECT_EQ(Parse({u"-t", u"1"}), " -t=1");
  EXPECT_EQ(Parse({u"-n", u"-b", u"x"}), "<x> -n -b");
  EXPECT_EQ(Parse({u"-n", u"1", u"-n", u"2"}), " -n=2");
  EXPECT_EQ(Parse({u"-AHs", u"x"}), "<x> -a=Hs");
  EXPECT_EQ(Parse({u"-a"}), " -a=");
}

TEST_F(Library, WordsThatLookLikeOptionsAreRefusedUnlessEscapedOrNumbers) {
  EXPECT_EQ(Parse({u"-B"}), "refused -B");
  EXPECT_EQ(Parse({u"-n", u"/x"}), "refused /x");
  EXPECT_EQ(Parse({u"^-x", u"^y", u""}), "<-x><^y><>");
  EXPECT_EQ(Parse({u"-s", u"-08:00"}), "refused -08:00");
  EXPECT_EQ(Parse({u"-s", u"-08:00", u"-5", u"-", u"+0x1F"}, true), "<-5><-><+0x1F> -s=-08:00");
  EXPECT_EQ(Parse({u"-n", u"-08:00"}, true), "refused -08:00");
  EXPECT_EQ(Parse({u"/5"}, true), "refused /5");
}

TEST_F(Library, NumbersAreDecimalWhereTheyCanBe) {
  constexpr NUMBER_FORM Hex{.ForceHex = true}, ToBlank{.StopAtBlank = true};
  struct CASE {
    StringView Text;
    NUMBER_FORM Form;
    Result<uint64_t> Expected;
  };
  for (auto [Text, Form, Expected] : std::initializer_list<CASE>{
           {u"010", {}, 10},
           {u"010", Hex, 16},
           {u"0X10", {}, 16},
           {u"FFFF", {}, 65535},
           {u"18446744073709551615", {}, UINT64_MAX},
           {u"18446744073709551616", {}, EFI_DEVICE_ERROR},
           {u"0x10000000000000000", {}, EFI_DEVICE_ERROR},
           {u"0x1G", {}, EFI_INVALID_PARAMETER},
           {u"x10", {}, EFI_INVALID_PARAMETER},
           {u"", {}, EFI_INVALID_PARAMETER},
           {u"  42", {}, EFI_INVALID_PARAMETER},
           {u"  42", ToBlank, 42},
           {u"12 34", ToBlank, 12},
           {u"0 34", ToBlank, 0},
           {u"0x 5", ToBlank, EFI_INVALID_PARAMETER},
       }) {
    auto Number = ConvertTextToNumber(Text, Form);
    EXPECT_EQ(Number.Status(), Expected.Status()) << ToUtf8(Text);
    EXPECT_EQ(OrEmpty(Number), OrEmpty(Expected)) << ToUtf8(Text);
  }
}

TEST_F(Library, NormalisingAPathNeverChangesWhatItNames) {
  for (auto [Path, Expected] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"(fs0:\a\b\..\c)", R"(fs0:\a\c)"},
           {R"(fs0:\a\b\..\..)", R"(fs0:\)"},
           {R"(fs0:\a\.\.\b\.)", R"(fs0:\a\b\)"},
           {R"(fs0:\..\..\a)", R"(fs0:\a)"},
           {R"(fs0:\a\\\..\b)", R"(fs0:\b)"},
           {R"(fs0:\..a\b..)", R"(fs0:\..a\b..)"},
           {R"(a/b//c)", R"(a\b\c)"},
           {R"(a\..\b)", "b"},
           {R"(a\..)", "."},
           {R"(.\..\x)", R"(..\x)"},
           {R"(..\..\x)", R"(..\..\x)"},
           {R"(a\..\..\x)", R"(..\x)"},
       })
    EXPECT_EQ(ToUtf8(*NormalizedPath(ToUcs2(Path))), Expected) << Path;

  StringView Path = u"fs0:\\a\\b\\";
  std::string Steps;
  while (StripLastPathItem(Path)) Steps += ToUtf8(Path) + " ";
  EXPECT_EQ(Steps, "fs0:\\a\\ fs0:\\ ");
}

TEST_F(Library, AQuestionWaitsForAKeyThatAnswersIt) {
  using enum PROMPT_KIND;
  using enum PROMPT_ANSWER;
  struct CASE {
    PROMPT_KIND Kind;
    const char* Keys;
    PROMPT_ANSWER Expected;
    const char* Echo;
  };
  for (auto [Kind, Keys, Expected, Echo] : std::initializer_list<CASE>{
           {YesNo, "acN", No, "acN"},
           {YesNoCancel, "ac", Cancel, "ac"},
           {YesNoAllCancel, "x\nA", All, "xA"},
           {QuitContinue, "Q", Quit, "Q"},
           {QuitContinue, "y", Continue, "y"},
           {EnterContinue, "y\n", Continue, "y\r"},
           {AnyKeyContinue, "q", Continue, ""},
       }) {
    Result<PROMPT_ANSWER> Answer = EFI_NOT_READY;
    Start([&] { return StatusOf(Answer = PromptUser(Kind, u"?")); });
    Type(Keys);
    EXPECT_OK(Finish());
    EXPECT_EQ(OrEmpty(Answer), Expected) << Keys;
    EXPECT_EQ(std::exchange(Printed, {}), std::string{"?"} + Echo + "\r\n");
  }

  Start([] { return TRY(PromptUserForText()) == StringView{u"any text"} ? EFI_SUCCESS : EFI_NOT_FOUND; });
  Type("any text\n");
  EXPECT_OK(Finish());

  Start([] { return StatusOf(PromptUser(YesNo)); });
  Break.Signal();
  Type("x");
  EXPECT_EQ(Finish(), EFI_ABORTED);
}

TEST_F(Library, AHexDumpShowsEveryByte) {
  AsciiView Data{"50%H^%{|}~\0\xFFghijklmn", 20};
  PrintHexDump(2, 0x100, BytesOf(Data));
  EXPECT_EQ(Printed,
            "  00000100: 35 30 25 48 5E 25 7B 7C-7D 7E 00 FF 67 68 69 6A  *50%H^%{|}~..ghij*\r\n"
            "  00000110: 6B 6C 6D 6E                                      *klmn*\r\n");
  String Text;
  EXPECT_OK(AppendHexDumpText(Text, BytesOf(AsciiView{"z{"})));
  EXPECT_EQ(ToUtf8(Text), "    00000000: 7A 7B                                            *z.*\r\n");
}

TEST_F(Library, APrintDropsColourCodesAndIsCutAtItsLimit) {
  PrintFormatted(u"%H%s%N 5%% %Q ^%N", u"a%Bb");
  EXPECT_EQ(std::exchange(Printed, {}), "ab 5% %Q ^%N");
  PrintFormatted(u"%s", StringView{std::u16string(9000, u'x')});
  EXPECT_EQ(Printed, std::string(7999, 'x'));
}

TEST_F(Library, TheRegistrySortsItsCommandsAndListsEachProfileOnce) {
  static constexpr COMMAND Ls{u"ls"}, Cd{u"CD"}, Attrib{u"attrib"}, LoudLs{u"LS"}, Dh{u"dh"};
  static constexpr COMMAND_SET Set{}, TooHigh{.MinimumSupportLevel = 4};
  EXPECT_OK(RegisterInternalCommand(Ls, Set, u"Driver1"));
  EXPECT_OK(RegisterInternalCommand(Cd, Set, u"Debug1"));
  EXPECT_OK(RegisterInternalCommand(Attrib, Set, u"Driver1"));
  EXPECT_EQ(StatusOf(RegisterInternalCommand(LoudLs, Set, u"Twice")), EFI_ALREADY_STARTED);
  EXPECT_EQ(StatusOf(RegisterInternalCommand(Dh, TooHigh, u"High")), EFI_UNSUPPORTED);
  EXPECT_THAT(GetCommandList(), testing::ElementsAre(testing::FieldsAre(&Attrib, &Set), testing::FieldsAre(&Cd, &Set),
                                                     testing::FieldsAre(&Ls, &Set)));
  EXPECT_EQ(ToUtf8(GetProfileList()), ";Driver1;Debug1;");
  EXPECT_TRUE(IsCommandRegistered(u"cd"));
  EXPECT_FALSE(IsCommandRegistered(u"c"));
  EXPECT_TRUE(IsSameTextIgnoringCase(u"Ärger", u"äRGER"));
}

TEST_F(Library, ACommandMissesNeitherABreakNorLostOutput) {
  auto AskTwice = [](const ParameterPackage&) -> Result<SHELL_STATUS> {
    PrintFormatted(u"working");
    IsExecutionBreakRequested();
    return IsExecutionBreakRequested() ? SHELL_ABORTED : SHELL_SUCCESS;
  };
  const COMMAND Command{.Name = u"work", .Handler = AskTwice};
  Break.Signal();
  EXPECT_EQ(RunCommand(Command, {}), SHELL_ABORTED);
  EXPECT_TRUE(IsExecutionBreakRequested()) << "a script must learn of it too";
  WriteStatus = EFI_VOLUME_FULL;
  EXPECT_EQ(RunCommand(Command, {}), SHELL_VOLUME_FULL);
  WriteStatus = EFI_UNSUPPORTED;
  EXPECT_EQ(RunCommand(Command, {}), SHELL_SUCCESS);
}

TEST_F(Library, AParseWithoutMemoryFailsTheCommand) {
  char16_t Name[] = u"work";
  char16_t* Words[] = {Name};
  Parameters = {Words, 1};
  auto Succeed = [](const ParameterPackage&) -> Result<SHELL_STATUS> { return SHELL_SUCCESS; };
  Host::InjectFault(FAULT::Allocation, 1);
  EXPECT_EQ(RunCommand({.Name = Name, .Handler = Succeed}, {}), SHELL_OUT_OF_RESOURCES);
  EXPECT_TRUE(Host::ClearFaults());
}

}  // namespace
