// Foyer as its user sees it, through the real form browser: the banner, the languages, the boot menu and the ways out.
#include "firmware/host/smbios_table.h"
#include "frontpage/boot_manager_text.h"
#include "frontpage/device_manager_text.h"
#include "frontpage/file_explorer_text.h"
#include "frontpage/front_page_text.h"
#include "frontpage/maintenance_text.h"
#include "platform/base/language.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/form_browser_extension.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/performance.h"
#include "shell/lib/hii_package.h"
#include "tests/fixture/forms.h"
#include "tests/fixture/process/fixture.h"
#include "tests/frontpage/boot_fixture.h"

namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::Contains;
using testing::ContainsRegex;
using testing::Not;

constexpr char Warning[] = "WARNING: Test key detected.";
constexpr char ResetQuestion[] = "Configuration changed. Reset to apply it Now.";

// An SMBIOS record of zeros, but for some fields at their offsets.
std::string Record(uint8_t Type, uint8_t Length, std::initializer_list<std::pair<size_t, ByteView>> Fields,
                   const std::string& Strings = "\0"s) {
  std::string Data(Length, '\0');
  Data[0] = Type;
  Data[1] = Length;
  for (auto [Offset, Value] : Fields) CopyBytes(WritableBytesOf(Data).subspan(Offset), Value);
  return Data + Strings + '\0';
}

std::string Processor(uint8_t Status, uint16_t Megahertz, const std::string& Version) {
  return Record(4, 0x1A, {{0x10, BytesOf(uint8_t{2})}, {0x16, BytesOf(Megahertz)}, {0x18, BytesOf(Status)}},
                "Socket\0"s + Version + '\0');
}

class Foyer : public BootTest {
 protected:
  void LaunchWith(const std::string& Records) {
    StartAfresh();
    Machine().Add<SmbiosTable>(DumpOfRecords({Records.begin(), Records.end()}));
    LaunchFoyer();
  }

  std::string WitnessPath() {
    PutImage("Witness", "witness.efi");
    return VolumePath() + "/\\witness.efi";
  }

  FormUser User{*this};
};

TEST_F(Foyer, TheBannerDescribesTheMachine) {
  std::string Range = Record(19, 0x0F, {{8, BytesOf(0x3FFFFF)}});
  std::string HighRange =
      Record(19, 0x1F, {{4, BytesOf(UINT32_MAX)}, {0x0F, BytesOf(1ull << 42)}, {0x17, BytesOf((1ull << 43) - 1)}});
  LaunchWith(Record(0, 0x12, {}) + Record(1, 8, {{5, BytesOf(uint8_t{1})}}, "Model 9\0"s) + Processor(0, 1, "Empty") +
             Processor(0x41, 1005, "Second") + Processor(0x41, 2600, "Third") + Range + Range + HighRange);
  EXPECT_THAT(ScreenText(), ContainsRegex("Front Page\n +Model 9\n +Second +1\\.00 GHz\n +18\\.02 +4202496 MB RAM\n"));

  std::string Damaged = "\x13\0\0\0\0\0"s;
  LaunchWith(Record(1, 8, {{5, BytesOf(uint8_t{2})}}, "Only\0"s) + Processor(0x40, 800, "CPU") + Range + Damaged +
             Range);
  EXPECT_THAT(ScreenText(), ContainsRegex("Missing String\n +CPU +0\\.80 GHz\n +4096 MB RAM\n"));
  EXPECT_FALSE(User.Sees(Warning));
  User.Pick("Select Language", "Français");
  EXPECT_THAT(ScreenText(), ContainsRegex("Texte manquant\n +CPU +0\\.80 GHz\n"));
}

TEST_F(Foyer, SwitchesLanguageAtOnceAndForGood) {
  Put(TestKeyVariable, BytesOf(uint8_t{1}), LauncherVendorGuid);
  LaunchFoyer();
  EXPECT_TRUE(User.Sees(Warning));
  EXPECT_EQ(User.Options("Select Language"), (Texts{"English", "Français"}));
  User.Pick("Select Language", "Français");
  EXPECT_EQ(User.Title(), "Page d'accueil");
  EXPECT_THAT(User.Rows(), Contains("Gestionnaire de démarrage"));
  EXPECT_TRUE(User.Sees("ATTENTION : clé de test détectée."));
  EXPECT_FALSE(User.Sees(Warning));
  EXPECT_TRUE(EqualBytes(*ReadVariable(u"PlatformLang"), BytesOf("fr-FR")));

  Reboot();
  LaunchFoyer();
  EXPECT_EQ(User.Value("Choisir la langue"), "<Français>");
  Host::InjectFault(FAULT::VariableWrite, 1);
  User.Pick("Choisir la langue", "English");
  EXPECT_TRUE(User.Sees("Device Error"));
  EXPECT_EQ(ReadPlatformLanguage()->View(), "fr-FR");
}

// A text of words has its own French form; a number, a blank or a name in capitals such as "VT_100" may stay as it is.
TEST_F(Foyer, EveryTextHasItsFrenchForm) {
  LoadServices();
  auto* Hii = *LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  auto Text = [Hii](EFI_HII_HANDLE List, const char* Language, EFI_STRING_ID Id) -> std::optional<std::string> {
    char16_t Found[1024];
    size_t Size = sizeof Found;
    if (Failed(Hii->GetString(Hii, Language, List, Id, Found, &Size, nullptr))) return std::nullopt;
    return ToUtf8(Found);
  };
  for (MESSAGE_SET* Set : {&FrontPageText::Messages, &BootManagerText::Messages, &DeviceManagerText::Messages,
                           &ExplorerText::Messages, &MaintenanceText::Messages}) {
    EFI_HII_HANDLE List = RegisterHiiPackageList({}, nullptr, {Set->Packages}).value();
    EFI_STRING_ID Id = 1;
    for (; auto English = Text(List, "en-US", Id); ++Id) {
      auto French = Text(List, "fr-FR", Id);
      ASSERT_TRUE(French) << *English;
      EXPECT_EQ(French->empty(), English->empty()) << *English;
      if (std::ranges::any_of(*English, [](char Letter) { return Letter >= 'a' && Letter <= 'z'; }))
        EXPECT_NE(*French, *English);
    }
    EXPECT_GT(Id, 3);
    RemoveHiiPackageList(List);
  }
}

TEST_F(Foyer, LeavesNothingBehindAndStartsAgain) {
  LoadServices();  // without Ledgerly, SMBIOS or a list of languages
  Add(Option("Witness", WitnessPath()));
  size_t Handles = ListAllHandles()->size();
  auto* Database = *LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  Texts Screens;
  for (int Run : {1, 2}) {
    Start("Foyer");
    Screens.push_back(ScreenText());
    EXPECT_EQ(User.Options("Select Language").size(), 4);
    User.Select("Boot Manager");
    User.Select("Witness");
    User.Back();
    User.Select("Continue");
    EXPECT_OK(Finish()) << Run;
    EXPECT_FALSE(WasReset());
    EXPECT_EQ(ListAllHandles()->size(), Handles);
    size_t Size = 0;
    EXPECT_EQ(Database->ListPackageLists(Database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, nullptr), EFI_NOT_FOUND);
  }
  EXPECT_EQ(Screens[0], Screens[1]);
  EXPECT_THAT(Screens[0], Not(HasSubstr(Warning)));

  Start("Foyer");
  User.Select("Reset");
  ASSERT_TRUE(WasReset());
  EXPECT_EQ(Machine().State().ResetType, EfiResetCold);
}

TEST_F(Foyer, ReturnsAtOnceOnAFirmwareWithoutForms) { EXPECT_OK(RunImage("Foyer")); }

TEST_F(Foyer, TheMenuGroupsLegacyOptionsAndBootsWhatItShows) {
  Add(Option("Floppy A", "BBS(Floppy,a,0)"));
  Add(Option("Disk C", "BBS(HD,c,0)"));
  Add(Option("Hidden", WitnessPath(), "hidden", LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN));
  Add(Option("Inactive", WitnessPath(), "inactive", 0));
  Add(Option("Floppy B", "BBS(Floppy,b,0)"));
  Add(Option("Works", WitnessPath(), "works"));
  Add(Option("Disk D", "BBS(HD,d,0)"));
  Add(Option("Fails", WitnessPath(), "fail"));
  LaunchFoyer();
  User.Select("Boot Manager");
  EXPECT_EQ(BootOrder(), (Numbers{0, 4, 1, 6, 2, 3, 5, 7, 8, 9}));
  EXPECT_EQ(User.Rows(), (Texts{"Floppy A", "Floppy B", "Disk C", "Disk D", "Works", "Fails",
                                "UEFI Non-Block Boot Device", "UEFI Non-Block Boot Device 2"}));
  EXPECT_THAT(User.Help("Floppy B"), testing::StartsWith("Device Path : BBS("));
  EXPECT_THAT(ScreenText(), ContainsRegex("Legacy Floppy[^L]*Floppy B[^L]*Legacy Hard Drive[^L]*Disk D"));

  User.Select("Works");
  EXPECT_THAT(TakeOutput(), HasSubstr("Boot0005 [works]"));
  EXPECT_EQ(User.Title(), "Boot Manager");
  auto Timings = ReadVariableAs<uint64_t>(PerformanceTableVariable, PERFORMANCE_TABLE_GUID);
  EXPECT_EQ(reinterpret_cast<PERFORMANCE_TABLE*>(*Timings)->Header.Signature, PERFORMANCE_TABLE_SIGNATURE);

  User.Select("Fails");
  EXPECT_THAT(ScreenText(), ContainsRegex("^Boot0007 \\[fail\\].*\nPress any key to continue\\.\\.\\."));
  ASSERT_OK(DeleteLoadOption(5, LOAD_OPTION_KIND::Boot));  // as the image might have done
  Type(" ");
  EXPECT_THAT(User.Rows(), Not(Contains("Works")));
}

// What the boot manager makes as it lists the options, and the reset box, are in the language chosen.
TEST_F(Foyer, TheMenuAndTheResetBoxSpeakFrench) {
  Add(Option("Floppy A", "BBS(Floppy,a,0)"));
  LaunchFoyer();
  User.Pick("Select Language", "Français");
  User.Select("Gestionnaire de démarrage");
  EXPECT_THAT(ScreenText(), HasSubstr("Disquette (mode hérité)"));
  EXPECT_THAT(User.Help("Floppy A"), testing::StartsWith("Chemin du périphérique : BBS("));

  LocateProtocol<FORM_BROWSER_EXTENSION_PROTOCOL>().value()->IsResetRequired = [] { return true; };
  User.Select("Floppy A");
  EXPECT_TRUE(User.Sees("La configuration a changé. Redémarrez pour l'appliquer maintenant."));
  EXPECT_TRUE(User.Sees("Appuyez sur Entrée pour redémarrer"));
  EXPECT_FALSE(User.Sees(ResetQuestion));
  Type("\n");
  EXPECT_TRUE(WasReset());
}

TEST_F(Foyer, AChangeThatNeedsAResetGetsItBeforeABootOrTheEnd) {
  auto ExpectResetOnEnter = [&] {
    Type("n");
    EXPECT_TRUE(User.Sees(ResetQuestion));
    EXPECT_FALSE(WasReset());
    Type("\n");
    ASSERT_TRUE(WasReset());
    EXPECT_EQ(Machine().State().ResetType, EfiResetCold);
  };
  LaunchFoyer();
  LocateProtocol<FORM_BROWSER_EXTENSION_PROTOCOL>().value()->IsResetRequired = [] { return true; };
  User.Select("Boot Manager");
  User.Select("UEFI Shell");
  ExpectResetOnEnter();

  StartAfresh();
  LoadServices();
  LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>().value()->SendForm = [](auto, auto, auto, auto, auto, auto,
                                                                      auto* Request) {
    *Request = EFI_BROWSER_ACTION_REQUEST_RESET;
    return EFI_SUCCESS;
  };
  Start("Foyer");
  ExpectResetOnEnter();
}

// It starts in the first of its modes, and cannot set the second.
struct FAKE_DISPLAY : EFI_GRAPHICS_OUTPUT_PROTOCOL {
  FAKE_DISPLAY()
      : EFI_GRAPHICS_OUTPUT_PROTOCOL{Thunk<&FAKE_DISPLAY::Query>, Thunk<&FAKE_DISPLAY::Set>, nullptr, &State} {}

  Result<> Query(uint32_t Number, size_t*, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** Information) {
    *Information = TRY(Make<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION>(Modes[Number])).Release();
    return {};
  }
  Result<> Set(uint32_t Number) {
    if (Number == 1) return EFI_DEVICE_ERROR;
    State.Info = &Modes[Number];
    History.push_back(Number);
    return {};
  }

  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION Modes[4] = {{0, 1920, 1080}, {0, 800, 600}, {0, 800, 480}, {0, 800, 600}};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE State{.MaxMode = 4, .Info = Modes};
  Numbers History;
};

TEST_F(Foyer, FormsHaveTheSetupResolutionAndBootsTheMachines) {
  FAKE_DISPLAY Display;
  Install(Display, SystemTable->ConsoleOutHandle);
  Add(Option("Witness", WitnessPath()));
  LaunchFoyer();
  EXPECT_EQ(Display.History, Numbers{3});
  User.Select("Boot Manager");
  User.Select("Witness");
  User.Back();
  User.Select("Continue");
  EXPECT_OK(Finish());
  EXPECT_EQ(Display.History, (Numbers{3, 0, 3, 0}));
}

TEST_F(Foyer, FormsHaveTheTextSizeThatWasCommitted) {
  auto TextSize = [] {
    size_t Columns = 0, Rows = 0;
    SystemTable->ConOut->QueryMode(SystemTable->ConOut, SystemTable->ConOut->Mode->Mode, &Columns, &Rows);
    return std::to_string(Columns) + " x " + std::to_string(Rows);
  };
  Put(SetupTextSizeVariable, BytesOf(std::array<uint32_t, 2>{80, 50}), LauncherVendorGuid);
  FAKE_DISPLAY Display;
  Display.State.Mode = 3;
  Display.State.Info = &Display.Modes[3];
  Install(Display, SystemTable->ConsoleOutHandle);
  LaunchFoyer();
  EXPECT_EQ(TextSize(), "80 x 50");
  User.Select("Continue");
  EXPECT_OK(Finish());
  EXPECT_EQ(TextSize(), "80 x 25");
  EXPECT_EQ(Display.History, Numbers{});
}

TEST_F(Foyer, SurvivesFailedAllocations) {
  SweepFaults({.Prepare =
                   [&] {
                     Machine().Add<SmbiosTable>();
                     LoadServices();
                     Add(Option("Mine", "Pci(0,0)"));
                   },
               .Work = [&] { Start("Foyer"); },
               .Verify =
                   [&](bool) {
                     for (int Dialogs = 0; Dialogs < 3 && IsWaiting(); ++Dialogs) User.Back();
                     Finish();
                     EXPECT_THAT(Descriptions(), Contains("Mine"));
                   },
               .Stride = 41});
}

class FoyerOnAMachine : public OnBothMachines {
 protected:
  // Once a row is on the screen, moves down to it and presses Enter.
  static testing::AssertionResult Choose(TerminalSession& User, const std::string& Row, int RowsDown) {
    auto Seen = User.ExpectOnScreen(Row);
    if (!Seen) return Seen;
    for (int Step = 0; Step < RowsDown; ++Step) User.Type("\x1B[B");
    User.Type("\r");
    return Seen;
  }
};
INSTANTIATE_TEST_SUITE_P(On, FoyerOnAMachine, BothMachines(), testing::PrintToStringParamName());

TEST_P(FoyerOnAMachine, OffersTheShellBootsItAndComesBack) {
  TerminalSession User{Command({"--foyer", "--net", "none"})};
  ASSERT_TRUE(User.ExpectOnScreen("Continue"));
  EXPECT_THAT(User.Screen().Text(), AllOf(ContainsRegex("18\\.02 +[1-9][0-9]* MB RAM"), Not(HasSubstr(Warning))));
  ASSERT_TRUE(Choose(User, "Boot Manager", 2));
  ASSERT_TRUE(Choose(User, "UEFI Shell", 0));
  ASSERT_TRUE(User.Expect("any other key to continue"));
  User.Type(" ");
  ASSERT_TRUE(User.Expect("Shell> "));
  User.Type("exit\r");
  ASSERT_TRUE(User.Expect("Boot Manager Menu"));
  User.Type("\x1B");
  ASSERT_TRUE(User.ExpectOnScreen("Front Page"));
  User.Type("\x1B");
  EXPECT_EQ(User.Finish(), 0);
}

// A console of 100 x 31 has two modes on both machines, 80 x 25 and its own.
TEST_P(FoyerOnAMachine, KeepsACommittedTextModeThroughTheResetThatItAsksFor) {
  auto OpenTextModePage = [](TerminalSession& User) {
    auto Opened = Choose(User, "Boot Maintenance Manager", 3);
    if (Opened) Opened = Choose(User, "Console Options", 2);
    if (Opened) Opened = Choose(User, "Console Output Mode Select", 4);
    return Opened;
  };
  // Each mark is a row of the page that the key leads to.
  auto Leave = [](TerminalSession& User, const std::vector<std::string>& Marks) {
    auto Left = testing::AssertionSuccess();
    for (auto Mark = Marks.begin(); Left && Mark != Marks.end(); ++Mark) {
      User.Type("\x1B");
      Left = User.ExpectOnScreen(*Mark);
    }
    return Left;
  };
  COMMAND_WORDS Words = Command({"--foyer", "--net", "none", "--vars", PathOf("vars")});
  {
    TerminalSession User{Words, {100, 31}};
    ASSERT_TRUE(OpenTextModePage(User));
    ASSERT_TRUE(User.ExpectOnScreen("<80 x 25>"));
    ASSERT_TRUE(Choose(User, "Set Console Output Mode", 0));
    ASSERT_TRUE(Choose(User, "100 x 31", 1));
    ASSERT_TRUE(Choose(User, "<100 x 31>", 1));  // Commit Changes and Exit
    ASSERT_TRUE(Leave(User, {"Boot From File", "Select Language", "Press ENTER to reset"}));
    User.Type("\r");
    User.Finish();
  }
  TerminalSession User{Words, {100, 31}};
  ASSERT_TRUE(OpenTextModePage(User));
  ASSERT_TRUE(User.ExpectOnScreen("<100 x 31>"));
  ASSERT_TRUE(Leave(User, {"Console Input Device Select", "Boot From File", "Select Language"}));
  User.Type("\x1B");
  EXPECT_EQ(User.Finish(), 0);
}

TEST_P(FoyerOnAMachine, WarnsWhenLedgerlySaysSoAndSpeaksFrench) {
  for (auto [Image, Name] : {std::pair{"TestKey", "Shell"}, {"Foyer", "Foyer"}, {"Ledgerly", "Ledgerly"}})
    AddImage(Image, Name);
  ASSERT_EQ(RunProgram(Command({"--vars", PathOf("vars")})).ExitStatus, 0);

  TerminalSession User{Command({"--foyer", "--vars", PathOf("vars")})};
  ASSERT_TRUE(User.ExpectOnScreen(Warning));
  ASSERT_TRUE(Choose(User, "Select Language", 0));
  ASSERT_TRUE(Choose(User, "Français", 1));
  ASSERT_TRUE(User.ExpectOnScreen("Gestionnaire de démarrage"));
  User.Type("\x1B");
  EXPECT_EQ(User.Finish(), 0);
}

TEST_F(ProcessTest, TheHostedMachineShowsTheSmbiosTableOfADump) {
  std::string Records = Record(1, 8, {{5, BytesOf(uint8_t{1})}}, "Dumped Model\0"s) + Record(127, 4, {});
  std::string Entry = "_SM3_\0\x18\x03\x02\0\x01\0\0\x10\0\0\x20"s;
  Entry.resize(0x20);
  auto Run = [&](const std::string& Dump) {
    return RunProgram(Command(MACHINE::Hosted, {"--foyer", "--smbios", PutFile("dump", Dump)}));
  };
  EXPECT_THAT(Run(Entry + Records).Output, HasSubstr("Dumped Model"));
  for (const std::string& Bad : {Entry, Records, "_SM_"s + std::string(28, '\x7F')}) EXPECT_EQ(Run(Bad).ExitStatus, 2);
}

}  // namespace
