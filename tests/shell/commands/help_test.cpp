// help, the places where manual pages are found, and the pages of the built-in commands.
#include "firmware/host/text.h"
#include "platform/base/protocol.h"
#include "platform/uefi/hii.h"
#include "shell/interactive_text.h"
#include "tests/fixture/shell_test.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// A command of a driver's, with a page of the test's choice.
struct DRIVER_COMMAND : EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL {
  // Installs the object itself as the protocol on a new handle, so it must stay at its address
  // while the Shell may call it. Name and Page are kept as references to the caller's text and
  // have to outlive the object.
  DRIVER_COMMAND(const char16_t* Name, StringView Page)
      : EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL{.CommandName = Name, .GetHelp = Thunk<&DRIVER_COMMAND::CopyPage>},
        Page(Page),
        Installed(InstalledProtocol::Install<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(nullptr, this).value()) {}

  // Hands out a new buffer on each call, which then belongs to the caller. The language is
  // ignored.
  char16_t* CopyPage(const char*) { return String::From(Page).value().Release().value(); }

  // Declared before Installed so that the page is set by the time the command becomes visible, and
  // is still there when it is withdrawn.
  StringView Page;
  InstalledProtocol Installed;
};

class Help : public ShellTest {
 protected:
  std::vector<std::string> ListedCommands() {
    std::vector<std::string> Names;
    for (const std::string& Line : Lines(Run("help"))) {
      // The list of commands ends at the first empty line; the usage note follows behind it.
      if (Line.empty()) break;
      Names.push_back(Line.substr(0, Line.find(' ')));
    }
    return Names;
  }

  // The text, or the status where there is none.
  std::string HelpText(std::string_view Command, const char16_t* Sections) {
    // Asks through the shell protocol rather than the help command, so the text keeps its "\r\n"
    // line ends. On success the buffer is the caller's, and String::Adopt takes it over to free
    // it. Null for Sections asks for the whole page.
    char16_t* Text = nullptr;
    EFI_STATUS Status = Protocol().GetHelpText(ToUcs2(Command).c_str(), Sections, &Text);
    return Failed(Status) ? testing::PrintToString(Status) : ToUtf8(String::Adopt(Text));
  }
};

TEST_F(Help, EveryCommandHasAWholeManualPage) {
  auto Commands = ListedCommands();
  // Without this check an empty list would let the loop pass without testing a single page.
  ASSERT_THAT(Commands, testing::Contains("help"));
  for (const std::string& Command : Commands) {
    SCOPED_TRACE(Command);
    std::string InOrder;
    for (const char16_t* Section : {u"NAME", u"SYNOPSIS", u"OPTIONS", u"DESCRIPTION", u"EXAMPLES"}) {
      std::string Text = HelpText(Command, Section);
      EXPECT_THAT(Text, testing::AllOf(EndsWith("\r\n"), testing::ContainsRegex("[A-Za-z]"))) << ToUtf8(Section);
      InOrder += Text;
    }
    // The sections, fetched one by one and joined, must open the whole page. This fixes their
    // order and allows further sections only after them.
    EXPECT_THAT(HelpText(Command, nullptr), StartsWith(InOrder));

    // The summary fits on one line behind the name, and no other line is wider than the narrowest console.
    EXPECT_THAT(HelpText(Command, u"NAME"), testing::MatchesRegex("[^\r]{1,63}\r\n"));
    for (const std::string& Line : Lines(InOrder)) EXPECT_LE(Line.size(), 80U) << Line;
  }
}

TEST_F(Help, ListsTheSixtyFiveBuiltInCommandsBesideElevenAliases) {
  // The comparison is exact and in order, so a command that is added, renamed or removed has to be
  // changed here too. Aliases are not in this list; they are checked below.
  EXPECT_EQ(ListedCommands(),
            (std::vector<std::string>{
                "alias",      "attrib",   "bcfg",    "cd",         "cls",    "comp",        "connect",       "cp",
                "date",       "dblk",     "devices", "devtree",    "dh",     "disconnect",  "dmem",          "dmpstore",
                "drivers",    "drvcfg",   "drvdiag", "echo",       "edit",   "eficompress", "efidecompress", "else",
                "endfor",     "endif",    "exit",    "for",        "getmtc", "goto",        "help",          "hexedit",
                "if",         "ifconfig", "load",    "loadpcirom", "ls",     "map",         "memmap",        "mkdir",
                "mm",         "mode",     "mv",      "openinfo",   "parse",  "pause",       "pci",           "ping",
                "reconnect",  "reset",    "rm",      "sermode",    "set",    "setsize",     "setvar",        "shift",
                "smbiosview", "stall",    "time",    "timezone",   "touch",  "type",        "unload",        "ver",
                "vol"}));
  EXPECT_EQ(Words(Run("alias")),
            "cat:type cd..:cd .. cd\\:cd \\ copy:cp del:rm dir:ls md:mkdir mem:dmem mount:map move:mv ren:mv");
}

TEST_F(Help, ListsAllCommandsInOrder) {
  StartShell();
  // Installed after the Shell has started, so the command has to be found at the time of the call.
  DRIVER_COMMAND Added{u"Eject", u".TH Eject 0 \"title\"\r\n.SH NAME\r\nOpens the tray.\r\n"};
  std::string Output = Run("help");
  EXPECT_THAT(Output, HasSubstr("\nEject         - Opens the tray.\n"));
  EXPECT_THAT(Output, EndsWith("\n\nHelp usage:help [cmd|pattern|special] [-usage] [-verbose] [-section name][-b]\n"));
  // Sorting ignores case: by character codes the capital E would put Eject ahead of all the
  // lower-case names.
  EXPECT_LT(Output.find("\necho "), Output.find("\nEject "));
  EXPECT_LT(Output.find("\nEject "), Output.find("\ngetmtc "));
}

TEST_F(Help, ChoosesCommandsAndSections) {
  EXPECT_EQ(Run("help getmtc -usage"), "Prints the next value of the monotonic counter.\n \nGETMTC\n");
  EXPECT_EQ(Run("help cat"), Run("help TYPE"));
  // The pattern takes touch and type but leaves out time and timezone, whose second letter is i.
  EXPECT_EQ(Run("help t[oy]* -usage -section NAME"),
            "Sets the time of files to the present.\nPrints the text of files.\n");
  EXPECT_EQ(Run("ver -?"), Run("help ver"));
  EXPECT_THAT(Run("help -?"), testing::AllOf(StartsWith("Lists the commands"), Not(HasSubstr("Results:"))));
  EXPECT_THAT(Run("help help -v"), HasSubstr("Results:"));
  EXPECT_THAT(Run("help SPECIAL"), HasSubstr("\n%            Used to delimit a variable or an argument.\n"));
  // A section that the page lacks gives the same message as a command without a page.
  EXPECT_EQ(Run("help echo -section NONE"), "No help could be found for command 'echo'.\n");

  EXPECT_EQ(Run("help -usage -section NAME -v"), "help: Parameters conflict\n");
  EXPECT_EQ(Run("help a b"), "help: Too many arguments\n");
  EXPECT_EQ(Run("help nothing"), "No help could be found for command 'nothing'.\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Help, ReadsTheFirstPageOfAManFile) {
  // The title line may be indented and may use tabs. Text before the title or before the first
  // section is skipped, as is the comment line, and the word behind BUGS is not part of the
  // section's name. The second .TH ends the page.
  const std::string Page =
      "preface\n .TH\tTool 0 \"t\"\nbefore\n.SH NAME\nA tool.\n# comment\n\n.SH BUGS x\nNone.\n"
      ".TH other 0 \"o\"\n.SH NAME\nAnother.\n";
  PutFile("tool.man", Page);
  // Here the page titled "other" comes second in the file, so the search for it must fail.
  PutFile("other.man", Page);
  PutFile("efi/tools/tool2.man", UnicodeFile(Page));
  EXPECT_EQ(Run("help tool"), "A tool.\n");
  EXPECT_EQ(HelpText("fs0:\\tool.EFI", nullptr), "A tool.\r\n\r\nNone.\r\n");
  // A list of sections gives those that exist: OPTIONS is missing and simply left out.
  EXPECT_EQ(HelpText("tool2", u"OPTIONS,BUGS"), "None.\r\n");
  EXPECT_EQ(HelpText("other", nullptr), testing::PrintToString(EFI_NOT_FOUND));

  // Off the search path, the root of the Shell's own device still serves.
  PutImage("Shell", "Shell.efi");
  // The script deletes the search path and moves to the second volume, while tool.man lies in the
  // root of the first, from which Shell.efi was started.
  PutFile("ask.nsh", "@echo -off\nset -d path\nfs1:\nhelp tool");
  EXPECT_EQ(Run("Shell.efi -nomap -noversion -exit ask.nsh"), "A tool.\n");
}

TEST_F(Help, SurvivesDamagedPages) {
  // In turn: an empty file, a title without a section, a section without a name or line end, one
  // long run of bytes that are not valid UTF-8, and UTF-16 that stops in the middle of a
  // character. The last needs its length of 5, since the zero byte would otherwise end the string.
  for (std::string Damaged : {std::string{}, std::string{".TH bad"}, std::string{".TH bad 0\n.SH"},
                              std::string(5000, '\xFF'), std::string{"\xFF\xFE.\0T", 5}}) {
    PutFile("bad.man", Damaged);
    EXPECT_EQ(Run("help bad"), "No help could be found for command 'bad'.\n");
  }
  PutFile("wide.man", ".TH wide 0\n.SH NAME\n" + std::string(2000, 'w') + "\nend");
  // A line is cut to 511 characters. The rest of it is dropped, not carried over, so "end" still
  // comes out as a line of its own.
  EXPECT_EQ(HelpText("wide", nullptr), std::string(511, 'w') + "\r\nend\r\n");

  // The driver does supply text, though it cannot be parsed, and this gets a different message
  // from a page that was not found.
  DRIVER_COMMAND Untitled{u"open", u".TH open 0 \"no end"};
  EXPECT_THAT(Run("help open"), StartsWith("The help data for command 'open' was incorrect format.\n"));
}

// The hosted machine's images have no resources, so the test's LoadImage gives them the general commands' strings.
TEST_F(Help, FindsAPageAmongAnImagesStrings) {
  // These are static because the replacement for LoadImage below must be a plain function pointer,
  // which cannot capture locals.
  static std::vector<uint8_t> List;
  static decltype(BootServices->LoadImage) Load;
  static InstalledProtocol Resource;
  ByteView Strings = InteractiveText::Messages.Packages;
  EFI_HII_PACKAGE_HEADER End{sizeof End, EFI_HII_PACKAGE_END};
  // The length in the header has to cover the header, the string packages and the end package,
  // which are then joined in this order.
  EFI_HII_PACKAGE_LIST_HEADER Header{{}, static_cast<uint32_t>(sizeof Header + Strings.size() + sizeof End)};
  for (ByteView Part : {BytesOf(Header), Strings, BytesOf(End)}) List.insert(List.end(), Part.begin(), Part.end());

  PutImage("Launcher", "tools/getmtc.efi");
  StartShell();
  EXPECT_EQ(HelpText("tools\\getmtc.efi", nullptr), testing::PrintToString(EFI_UNSUPPORTED));
  // Counted before the call, to show at the end that help leaves no loaded image behind.
  size_t Handles = ListAllHandles().value().size();

  Load = std::exchange(
      BootServices->LoadImage, [](auto Policy, auto Parent, auto Path, auto Source, auto Size, auto Image) {
        EFI_STATUS Status = Load(Policy, Parent, Path, Source, Size, Image);
        // Puts the list on the image's own handle, where firmware publishes the HII resources of
        // an image that has them.
        Resource = InstalledProtocol::Install(*Image, EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, List.data()).value();
        return Status;
      });
  EXPECT_EQ(Run("help tools\\getmtc.efi -section NAME"), "Prints the next value of the monotonic counter.\n");
  BootServices->LoadImage = Load;
  // Has to come before the count, because a handle lives on as long as any protocol is installed
  // on it.
  Resource = {};
  EXPECT_EQ(ListAllHandles().value().size(), Handles);
}

}  // namespace
