// The boot maintenance manager, worked by keys and checked by the variables' bytes.
#include <numeric>

#include "firmware/host/console/console.h"
#include "firmware/host/console/console_variables.h"
#include "firmware/host/serial_port.h"
#include "firmware/host/storage/folder_volume.h"
#include "platform/base/config_string.h"
#include "platform/base/format.h"
#include "platform/image/launch_options.h"
#include "platform/uefi/hii.h"
#include "tests/frontpage/setup/setup_test.h"

namespace {

// Drives the boot maintenance manager through its pages as a user would and then compares whole
// variables byte for byte. The fixture's helpers write numbered options and orders, add serial
// ports and build the expected paths; one sends values straight to the form's driver without any
// page. Edits stay pending until a commit or save, and a commit on one page also stores what is
// pending on another. Variables such as the time-out outlast a reboot, while the serial ports have
// to be added again. Two tests at the end make writes or allocations fail in turn and check that
// no other option is lost.
constexpr uint32_t Active = 1, Reconnect = 2, Hidden = 8;
constexpr std::string_view Commit = "Commit Changes and Exit", Discard = "Discard Changes and Exit";

std::string OptionName(std::string_view Kind, uint16_t Number) { return ToUtf8(*Format("%a%04x", Kind, Number)); }

class Maintenance : public SetupTest {
 protected:
  // Numbered from 0x10 on, which leaves the first numbers to the automatic options.
  static void PutOptions(const std::string& Kind, const std::vector<std::string>& Names) {
    std::vector<uint16_t> Order;
    for (const std::string& Name : Names) {
      // The size is read before the push, so the names get 0x10, 0x11, 0x12 and so on.
      Order.push_back(0x10 + Order.size());
      SetVariable(OptionName(Kind, Order.back()), LoadOption(Active, Name, PathBytes("\\" + Name + ".efi")));
    }
    SetVariable(Kind + "Order", Words(Order));
  }

  static bool IsAutomatic(uint16_t Number) {
    // An automatic option is known by the 16 bytes of this GUID at the very end of its variable,
    // where the optional data lies.
    return Variable(OptionName("Boot", Number)).ends_with(Raw(BytesOf("8108AC4E-9F11-4D59-850E-E21A522C59B2"_guid)));
  }

  // Without the automatic options and the one that the launcher gives a new machine, number 0.
  static std::vector<int> OwnBootOrder() {
    std::string Order = Variable("BootOrder");
    std::vector<int> Numbers;
    // Number 0 is dropped whatever it holds, so a test's own options must not use it if they are
    // to show up here.
    for (ByteReader Reader{BytesOf(Order)}; !Reader.AtEnd();)
      if (uint16_t Number = *Reader.Read<uint16_t>(); Number != 0 && !IsAutomatic(Number)) Numbers.push_back(Number);
    return Numbers;
  }

  std::string PathOfFile(StringView Name) { return Raw(DevicePathOfFile(Volume().Handle(), Name)->Whole()); }

  void AddSerialPorts() {
    SerialPort& Second = Machine().Add<SerialPort>(7);
    // Port 7 is handed over before port 3, while the pages are expected to list 3 first. After a
    // reboot this has to be called again.
    ASSERT_OK(WriteConsoleVariables({Second.TerminalPath(), Machine().Add<SerialPort>(3).TerminalPath()}));
  }

  std::string ConsoleAnd(std::string_view Terminal) {
    // The result is a path of two instances, the console's own first, which is what a console
    // variable holds once the terminal is ticked as well.
    auto Path = *DevicePath::From(*DevicePathOf(Console().Handle()));
    EXPECT_OK(Path.AppendInstance(*DevicePathFromText(ToUcs2(Terminal))));
    return Raw(Path.Whole());
  }

  // Sends values as another image would, and yields the status and what is left at Progress.
  static std::pair<EFI_STATUS, std::string> Route(std::string_view Values) {
    auto Path = *DevicePathFromText(u"VenHw(165A028F-0BB2-4B5F-8747-77592E3F6499)");
    constexpr EFI_GUID Store = "642237C7-35D4-472D-8365-12E0CCF27A22"_guid;
    EFI_HANDLE Driver = LocateDevice(EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid, Path)->Handle;
    auto* Access = *HandleProtocol<EFI_HII_CONFIG_ACCESS_PROTOCOL>(Driver);
    auto Configuration = *Concatenate({*FormatConfigHeader(Store, u"BmmData", Path.Whole()), ToUcs2(Values)});
    const char16_t* Progress = nullptr;
    EFI_STATUS Status = Access->RouteConfig(Access, Configuration.CStr(), &Progress);
    // Progress points into Configuration, so its text is copied before that string goes out of
    // scope. Empty text means that all values were taken; otherwise it starts at the value that
    // failed.
    return {Status, ToUtf8(ViewOf(Progress))};
  }
};

TEST_F(Maintenance, AddsBootOptionsFromFiles) {
  PutFile("EFI/os/loader.efi", "");
  SetVariable("Boot0003", "not in the order, but not ours to overwrite");
  auto Pick = [this] {
    User.Select("Add Boot Option");
    EnterFirstVolume();
    Walk({"<EFI>", "<os>", "loader.efi"});
  };
  OpenMaintenance({"Boot Options"});

  Pick();
  EXPECT_EQ(User.Title(), "Modify Boot Option Description");
  EXPECT_TRUE(User.Sees("loader.efi"));
  User.Set("Input the description", "Dropped");
  User.Select(Discard);
  EXPECT_THAT(OwnBootOrder(), IsEmpty());

  Pick();
  User.Set("Input the description", "My system");
  User.Set("Input Optional Data", "quiet");
  // Save stores the option and keeps the page open, so the commit after it must recognise that the
  // option exists.
  User.Save();
  EXPECT_EQ(User.Value("Input the description"), "[My system]");
  User.Select(Commit);  // adds no second one
  EXPECT_EQ(User.Title(), "Boot Options");
  Pick();
  User.Select(Commit);

  std::string Path = PathOfFile(u"\\EFI\\os\\loader.efi");
  // 3 is skipped since Boot0003 exists, though no order lists it. The discarded pick has used up
  // no number.
  EXPECT_THAT(OwnBootOrder(), ElementsAre(4, 5));
  EXPECT_EQ(Variable("Boot0004"), LoadOption(Active, "My system", Path) + Terminated("quiet"));
  EXPECT_EQ(Variable("Boot0005"), LoadOption(Active, "Boot0005", Path));
  User.Back();
  EXPECT_THAT(User.Options("Boot Next Value"), Contains("My system"));
}

TEST_F(Maintenance, AddsADriverOptionThatReconnects) {
  PutFile("nic.efi", "");
  OpenMaintenance({"Driver Options", "Add Driver Option", "Add Driver Option Using File"});
  EnterFirstVolume();
  User.Select("nic.efi");
  User.Set("Input the description", "Card");
  Walk({"Load Option Reconnect", Commit});
  EXPECT_EQ(Variable("Driver0000"), LoadOption(Active | Reconnect, "Card", PathOfFile(u"\\nic.efi")));
  EXPECT_EQ(Variable("DriverOrder"), Words({0}));
  EXPECT_EQ(User.Title(), "Driver Options");
}

TEST_F(Maintenance, AddingEndsWhenEveryNumberIsTaken) {
  PutFile("nic.efi", "");
  OpenMaintenance({"Driver Options", "Add Driver Option", "Add Driver Option Using File"});
  EnterFirstVolume();
  User.Select("nic.efi");
  // All 65536 numbers from 0 to 0xFFFF. The order is set after the page is open, so it is the
  // commit that meets the full order.
  std::vector<uint16_t> All(0x10000);
  std::iota(All.begin(), All.end(), 0);
  SetVariable("DriverOrder", Words(All));
  User.Select(Commit);
  EXPECT_TRUE(User.Sees("could not be saved: Out of Resources"));
  EXPECT_TRUE(Variable("DriverOrder") == Words(All));
}

TEST_F(Maintenance, DeletesOnlyWhatIsTickedAndCommitted) {
  PutOptions("Boot", {"Alpha", "Beta", "Gamma"});
  PutOptions("Driver", {"Disk"});
  SetVariable("BootNext", Words({0x11}));
  OpenMaintenance({"Boot Options", "Delete Boot Option", "Alpha", Discard, "Delete Boot Option", "Gamma"});
  EXPECT_EQ(User.Help("Gamma"), "\\Gamma.efi");
  User.Back();
  // Declines to save, so Gamma's tick is lost; only Beta's is committed.
  Type("n");
  Walk({"Delete Boot Option", "Beta", Commit});
  EXPECT_THAT(OwnBootOrder(), ElementsAre(0x10, 0x12));
  // Joining two variables tests both at once, as the sum is empty only if each is. BootNext named
  // 0x11 and has to go with it.
  EXPECT_EQ(Variable("Boot0011") + Variable("BootNext"), "");

  // After F10 the page stays, and its boxes stand for the options that are left.
  Walk({"Delete Boot Option", "Alpha"});
  User.Save();
  // Gamma has moved up into Alpha's place and must not inherit the tick there.
  EXPECT_EQ(User.Value("Gamma"), "[ ]");
  EXPECT_FALSE(User.Sees("Alpha"));
  Walk({Commit, "Go Back To Main Page", "Driver Options", "Delete Driver Option", "Disk", Commit});
  EXPECT_THAT(OwnBootOrder(), ElementsAre(0x12));
  EXPECT_EQ(Variable("Driver0010") + Variable("DriverOrder"), "");
}

TEST_F(Maintenance, ReordersWithoutGainingOrLosingANumber) {
  PutOptions("Boot", {"Alpha", "Beta", "Gamma", "Secret"});
  SetVariable("Boot0013", LoadOption(Active | Hidden, "Secret", PathBytes("\\s.efi")));
  PutOptions("Driver", {"Disk", "Broken", "Card"});
  SetVariable("Driver0011", "too short");
  // 0x11 is malformed and 0x77 has no variable. Neither can be shown, yet both must still be in
  // the order afterwards.
  SetVariable("DriverOrder", Words({0x10, 0x11, 0x77, 0x12}));
  OpenMaintenance({"Boot Options", "Change Boot Order"});
  EXPECT_FALSE(User.Sees("Secret"));
  User.Raise("Change the order", "Gamma", 2);
  User.Select(Commit);
  EXPECT_THAT(OwnBootOrder(), ElementsAre(0x12, 0x10, 0x11, 0x13));

  Walk({"Go Back To Main Page", "Driver Options", "Change Driver Order"});
  EXPECT_EQ(User.Value("Change the order"), "<Disk> <Card>");
  User.Raise("Change the order", "Card", 1);
  User.Select(Commit);
  // The shown options come first in their new order, then the numbers that were not shown, in the
  // order they had: {0x10, 0x11, 0x77, 0x12} becomes {0x12, 0x10, 0x11, 0x77}.
  EXPECT_EQ(Variable("DriverOrder"), Words({0x12, 0x10, 0x11, 0x77}));
}

TEST_F(Maintenance, ListsOneOfTheLegacyOptionsOfAType) {
  PutOptions("Boot", {"First", "Second", "Third"});
  SetVariable("Boot0010", LoadOption(Active, "First", PathBytes("BBS(Floppy,a,0)")));
  SetVariable("Boot0011", LoadOption(Active, "Second", PathBytes("BBS(Floppy,b,0)")));
  OpenMaintenance({"Boot Options", "Change Boot Order"});
  // Both floppies are of one type, so only the first stands for it and Second is left out.
  EXPECT_THAT(User.Value("Change the order"), StartsWith("<First> <Third>"));
  Walk({Discard, "Delete Boot Option"});
  EXPECT_EQ(User.Rows().front(), "Third");
}

TEST_F(Maintenance, KeepsBootNextAndTheTimeOutForTheNextStart) {
  PutOptions("Boot", {"Alpha", "Beta", "Gamma"});
  // Four bytes, where BootNext holds one 16-bit number, so the value is not accepted and the page
  // shows NONE.
  SetVariable("BootNext", Words({0x10, 0}));
  OpenMaintenance();
  EXPECT_EQ(User.Value("Boot Next Value"), "<NONE>");
  EXPECT_EQ(User.Value("Auto Boot Time-out"), "[10]");

  // The choice is saved with another page's commit, which moves the option to another index.
  User.Pick("Boot Next Value", "Gamma");
  User.Set("Auto Boot Time-out", "3");
  Walk({"Boot Options", "Delete Boot Option", "Alpha", Commit, "Go Back To Main Page"});
  EXPECT_EQ(User.Value("Boot Next Value"), "<Gamma>");
  EXPECT_EQ(Variable("BootNext") + Variable("Timeout"), Words({0x12, 3}));

  Reboot();
  OpenMaintenance();
  EXPECT_EQ(User.Value("Auto Boot Time-out"), "[3]");
  User.Set("Auto Boot Time-out", "99");
  User.Back();
  Type("n");
  User.Select("Boot Maintenance Manager");
  User.Pick("Boot Next Value", "NONE");
  User.Save();
  EXPECT_EQ(Variable("BootNext") + Variable("Timeout"), Words({3}));
}

TEST_F(Maintenance, SpeaksFrenchDownToTheKeys) {
  LaunchFoyer();
  User.Pick("Select Language", "Français");
  Walk({"Maintenance du démarrage", "Démarrer depuis un fichier"});
  EXPECT_EQ(User.Title(), "Explorateur de fichiers");
  EXPECT_THAT(User.Rows(), testing::Each(StartsWith("AUCUN NOM DE VOLUME, [VenHw(")));
  User.Back();
  User.Set("Délai avant démarrage", "7");
  EXPECT_EQ(ScreenRow(24), " ↑↓ Déplacer   Entrée Modifier   F9 Par défaut   F10 Enregistrer   Échap Retour");
  User.Back();
  // The question takes the initial of the French "oui"; saving this way stores the 7.
  Type("o");
  EXPECT_EQ(Variable("Timeout"), Words({7}));
  EXPECT_THAT(User.Rows(), Contains("Gestionnaire de périphériques"));
}

TEST_F(Maintenance, ShowsAHundredOfMoreOptionsAndConsolesAndLosesNone) {
  std::vector<std::string> Names;
  DevicePath Consoles;
  for (int Index = 0; Index < 105; ++Index) {
    Names.push_back("Item" + std::to_string(Index));
    ASSERT_OK(Consoles.AppendInstance(*DevicePathFromText(*Format("Ctrl(%d)", Index))));
  }
  PutOptions("Boot", Names);
  // 0x10 + 104 is 0x78, past the hundredth option, and it must still be shown as chosen.
  SetVariable("BootNext", Words({0x10 + 104}));
  OpenMaintenance();
  EXPECT_EQ(User.Value("Boot Next Value"), "<Item104>");
  SetVariable("ErrOutDev", Raw(Consoles.Whole()), VolatileVariable);
  SetVariable("ErrOut", Raw(Consoles.Whole()));

  Walk({"Boot Options", "Change Boot Order"});
  // Enter opens the list, minus moves the first entry down by one, and Enter accepts, which swaps
  // 0x10 and 0x11.
  Type("\n-\n");
  User.Select(Commit);
  std::vector<int> Order(105);
  std::iota(Order.begin(), Order.end(), 0x10);
  std::swap(Order[0], Order[1]);
  EXPECT_EQ(OwnBootOrder(), Order);

  Walk({"Go Back To Main Page", "Console Options", "Console Standard Error Device Select"});
  Type(" ");
  User.Save();
  // A Ctrl node takes 8 bytes and the end after it 4. Unticking the first console cuts off these
  // 12 bytes and must leave the other 104 instances, including those past the hundred that the
  // page shows.
  constexpr size_t InstanceSize = 12;
  EXPECT_EQ(Variable("ErrOut"), Raw(Consoles.Whole().subspan(InstanceSize)));
}

TEST_F(Maintenance, ATerminalBecomesAConsoleWithItsSettings) {
  AddSerialPorts();
  std::string ConsoleAlone = Variable("ConIn");
  OpenMaintenance({"Console Options", "Console Output Device Select"});
  EXPECT_THAT(User.Rows(),
              ElementsAre(StartsWith("VenHw("), StartsWith("Serial(0x3)"), StartsWith("Serial(0x7)"), Commit, Discard));
  Walk({"Serial(0x7)", Commit});
  EXPECT_EQ(Variable("ConOut"), ConsoleAnd("Serial(7)/Uart(115200,8,N,1)/VenPcAnsi()"));

  Walk({"COM Attribute Setup Page", "Serial(0x7)"});
  User.Pick("Baud Rate", "9600");
  User.Pick("Data Bits", "7");
  User.Pick("Parity", "Even");
  User.Pick("Stop Bits", "Two");
  User.Pick("Terminal Type", "VT_100");
  EXPECT_THAT(User.Options("Flow Control"), ElementsAre("None", "Hardware"));
  Walk({Commit, Commit, "Console Standard Error Device Select", "Serial(0x7)", Commit});
  // The commit rewrites the terminal in ConOut, where it already stood, and ErrOut takes the new
  // settings when the port is ticked there. ConIn did not list the port and stays as it was.
  std::string Changed = ConsoleAnd("Serial(7)/Uart(9600,7,E,2)/VenVt100()");
  EXPECT_EQ(Variable("ConOut"), Changed);
  EXPECT_EQ(Variable("ErrOut"), Changed);
  EXPECT_EQ(Variable("ConIn"), ConsoleAlone);

  Reboot();
  AddSerialPorts();
  OpenMaintenance({"Console Options", "Console Output Device Select"});
  EXPECT_EQ(User.Value("Serial(0x7)/Uart(9600,7,E,2)"), "[X]");
  Walk({Discard, "COM Attribute Setup Page", "Serial(0x7)"});
  EXPECT_EQ(User.Value("Terminal Type"), "<VT_100>");
  EXPECT_EQ(Variable("ConOut"), Changed);
}

TEST_F(Maintenance, MalformedVariablesCountAsAbsent) {
  AddSerialPorts();
  OpenMaintenance();
  // The length is given since the text holds zero bytes. This node claims length 0; the one for
  // ConIn claims 0x7FFF but has only 4 bytes, and Timeout gets one byte instead of two.
  SetVariable("ConInDev", std::string{"\1\4\0\0", 4}, VolatileVariable);
  SetVariable("ConIn", "\2\1\xFF\x7F");
  SetVariable("Timeout", "x");
  Walk({"Console Options", "Console Input Device Select", "Serial(0x3)", Commit, "Go Back To Main Page"});
  EXPECT_EQ(Variable("ConIn"), PathBytes("Serial(3)/Uart(115200,8,N,1)/VenPcAnsi()"));
  EXPECT_EQ(User.Value("Auto Boot Time-out"), "[10]");
}

TEST_F(Maintenance, ACommittedTextModeOutlastsTheResetThatItAsksFor) {
  OpenMaintenance({"Console Options", "Console Output Mode Select"});
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 25>");
  User.Pick("Set Console Output Mode", "80 x 50");
  Walk({Commit, "Console Output Mode Select"});
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 50>");
  Walk({Discard, "Go Back To Main Page"});
  User.Back();
  // The commit alone does not reset; the question comes when the user leaves with Continue.
  User.Select("Continue");
  EXPECT_TRUE(User.Sees("Press ENTER to reset"));
  Type("\n");
  ASSERT_TRUE(WasReset());

  Reboot();
  OpenMaintenance({"Console Options", "Console Output Mode Select"});
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 50>");
}

TEST_F(Maintenance, WithoutTheDatabaseATextModeLastsTheRun) {
  LoadServices();
  Start("Foyer");
  Walk({"Boot Maintenance Manager", "Console Options", "Console Output Mode Select"});
  User.Pick("Set Console Output Mode", "80 x 50");
  Walk({Commit, "Console Output Mode Select"});
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 50>");
}

// A console of 80 x 25 only shows that size for a stored 100 x 31, and committing the page stores what it shows; a
// commit of another page leaves the stored size alone.
TEST_F(Maintenance, ACommitStoresTheSizeShownWhereTheStoredOneIsNotOffered) {
  auto StoredSize = [] { return Raw(*ReadVariable(SetupTextSizeVariable, LauncherVendorGuid)); };
  // Two 32-bit numbers in little-endian order, columns and then rows, written as four 16-bit
  // words: 100 is {100, 0}.
  ASSERT_OK(WriteVariable(SetupTextSizeVariable, LauncherVendorGuid, LastingVariable, BytesOf(Words({100, 0, 31, 0}))));
  static auto QueryMode = SystemTable->ConOut->QueryMode;
  // Refuses each mode but 0, which leaves 80 x 25 as the only size on offer. The hook stays in
  // place until the reboot, after which all three sizes are back.
  SystemTable->ConOut->QueryMode = [](auto* This, size_t Mode, auto... Size) {
    return Mode == 0 ? QueryMode(This, Mode, Size...) : EFI_UNSUPPORTED;
  };
  OpenMaintenance({"Console Options", "Console Output Mode Select"});
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 25>");
  Walk({Discard, "Go Back To Main Page"});
  User.Set("Auto Boot Time-out", "3");
  User.Save();
  EXPECT_EQ(Variable("Timeout"), Words({3}));
  EXPECT_EQ(StoredSize(), Words({100, 0, 31, 0}));

  // Nothing is picked here: the commit alone turns the shown 80 x 25 into the stored size.
  Walk({"Console Options", "Console Output Mode Select", Commit});
  EXPECT_EQ(StoredSize(), Words({80, 0, 25, 0}));
  Reboot();
  OpenMaintenance({"Console Options", "Console Output Mode Select"});
  EXPECT_EQ(User.Options("Set Console Output Mode"), (std::vector<std::string>{"80 x 25", "80 x 50", "100 x 31"}));
  EXPECT_EQ(User.Value("Set Console Output Mode"), "<80 x 25>");
}

TEST_F(Maintenance, BootsAFileAndSaysWhenItCannot) {
  PutImage("Shell", "sh.efi");
  PutFile("empty.efi", "");
  OpenMaintenance({"Boot From File"});
  EnterFirstVolume();
  User.Select("empty.efi");
  EXPECT_TRUE(User.Sees("Not Found"));
  Type("\n");
  User.Select("sh.efi");
  ASSERT_TRUE(AdvanceUntil([this] { return User.Sees("Shell>"); }));
  // Changed while the shell runs, as a booted image might do; the page has to read the variable
  // again after the return and not show its old value.
  SetVariable("Timeout", Words({42}));
  Type("exit\n");
  EXPECT_EQ(User.Title(), "File Explorer");
  User.Back();
  EXPECT_EQ(User.Value("Auto Boot Time-out"), "[42]");
  EXPECT_THAT(OwnBootOrder(), IsEmpty());
}

// An operating system may keep options that "BootOrder" does not list: new ones take other numbers, and a file that
// is booted again takes the one that it was given before.
TEST_F(Maintenance, BootsAFileUnderOneOptionAndNeverWritesOverAnother) {
  PutImage("Shell", "sh.efi");
  const std::string Theirs = LoadOption(Active, "Theirs", PathBytes("\\theirs.efi"));
  SetVariable("Boot0000", Theirs);
  OpenMaintenance({"Boot From File"});
  EXPECT_EQ(Variable("Boot0000"), Theirs);
  std::string Order = Variable("BootOrder");
  EXPECT_NE(Order, "") << "the automatic options";

  EnterFirstVolume();
  std::vector<std::string> Current;
  for (int Boot = 0; Boot < 3; ++Boot) {
    User.Select("sh.efi");
    ASSERT_TRUE(AdvanceUntil([this] { return User.Sees("Shell>"); }));
    Current.push_back(Variable("BootCurrent"));
    Type("exit\n");
  }
  EXPECT_EQ(Variable("Boot0000"), Theirs);
  EXPECT_EQ(Variable("BootOrder"), Order);
  const std::string Booted = LoadOption(Active, "sh.efi", PathOfFile(u"\\sh.efi"));
  std::vector<std::string> Holders;
  // Compares the whole content of every global variable, so a second copy of the option would be
  // found under whatever name it had.
  for (const auto& [Name, Vendor] : ListVariables().value())
    if (Vendor == EFI_GLOBAL_VARIABLE && Variable(ToUtf8(Name)) == Booted) Holders.push_back(ToUtf8(Name));
  ASSERT_EQ(Current[0].size(), sizeof(uint16_t));
  uint16_t Number = *ReadAt<uint16_t>(BytesOf(Current[0]));
  EXPECT_THAT(Current, testing::Each(Current[0]));
  EXPECT_THAT(Holders, ElementsAre(OptionName("Boot", Number))) << "the booted file is stored once";

  Reboot();
  // Four empty sectors are enough for the disk to get an automatic option, which must take neither
  // 0 nor the booted file's number.
  AddDisk(std::string(4 * 512, '\0'));
  LaunchFoyer();
  EXPECT_GT(Variable("BootOrder").size(), Order.size()) << "the disk's automatic option";
  EXPECT_EQ(Variable("Boot0000"), Theirs);
  EXPECT_EQ(Variable(OptionName("Boot", Number)), Booted);
}

TEST_F(Maintenance, ItAndBcfgEachShowWhatTheOtherWrote) {
  PutImage("Shell", "sh.efi");
  OpenMaintenance({"Boot Options", "Add Boot Option"});
  EnterFirstVolume();
  User.Select("sh.efi");
  User.Set("Input the description", "By Foyer");
  User.Set("Input Optional Data", "sh");
  User.Select(Commit);
  User.Back();
  User.Back();
  Walk({"Boot Manager", "By Foyer"});
  ASSERT_TRUE(AdvanceUntil([this] { return User.Sees("Shell>"); }));

  // Throws away the output so far, so the check below sees only what comes after it.
  TakeOutput();
  Type("bcfg boot dump -v\n");
  EXPECT_THAT(TakeOutput(), testing::ContainsRegex("Desc    - By Foyer\n  DevPath - [^\n]*sh.efi\n  Optional- Y\n"
                                                   "  00000000: 73 00 68 00 00 00 "));
  // The carets keep the inner quotation marks from ending the argument. The shell that this option
  // starts reads the stored text as its command line and so prints "started".
  Type(
      "bcfg boot add 0 fs0:\\sh.efi \"By bcfg\"\n"
      "bcfg boot -opt 0 \"^\"-nostartup echo started^\"\"\n"
      "bcfg driver add 0 fs0:\\sh.efi Card\n"
      "exit\n");

  // Without a reset in between.
  EXPECT_EQ(User.Rows().front(), "By bcfg");
  User.Select("By bcfg");
  EXPECT_THAT(ScreenText(), HasSubstr("started"));
  Type("exit\n");
  User.Back();
  Walk({"Boot Maintenance Manager", "Boot Options", "Delete Boot Option"});
  EXPECT_THAT(User.Rows(), testing::IsSupersetOf({"By bcfg", "By Foyer"}));
  User.Select(Discard);
  User.Back();
  Walk({"Driver Options", "Delete Driver Option"});
  EXPECT_THAT(User.Help("Card"), HasSubstr("sh.efi"));
}

TEST_F(Maintenance, AFailedCommitPointsAtItsField) {
  PutOptions("Boot", {"Alpha", "Beta"});
  OpenMaintenance();
  // The eight bytes are two little-endian 32-bit entries, 0x12 and then 0x11. Each is an option
  // number plus one, so this puts 0x11 before 0x10.
  constexpr std::string_view BetaFirst = "&OFFSET=033c&WIDTH=0008&VALUE=0000001100000012";
  // The first write belongs to the value ahead of BetaFirst and goes through; the second is the
  // order's, so Progress must start at BetaFirst.
  Host::InjectFault(FAULT::VariableWrite, 2);
  EXPECT_EQ(Route("&OFFSET=0004&WIDTH=0004&VALUE=00000001" + std::string{BetaFirst}),
            std::pair(EFI_NOT_FOUND, std::string{BetaFirst}));
  EXPECT_TRUE(Host::ClearFaults());
  EXPECT_EQ(Route(BetaFirst), std::pair(EFI_SUCCESS, std::string{}));
  EXPECT_THAT(OwnBootOrder(), ElementsAre(0x11, 0x10));
  EXPECT_EQ(Route("&OFFSET=0004&WIDTH=0004&VALUE=00000063").first, EFI_NOT_FOUND);

  // The columns of 100 x 31 are written, its rows are not: the size stays as it was.
  constexpr std::string_view WideText = "&OFFSET=0a64&WIDTH=0002&VALUE=0002";
  Host::InjectFault(FAULT::VariableWrite, 2);
  EXPECT_EQ(Route(WideText), std::pair(EFI_NOT_FOUND, std::string{WideText}));
  EXPECT_TRUE(Host::ClearFaults());
  // The columns have to be taken back; otherwise the stored size would be 100 x 25, which is none
  // of the modes.
  EXPECT_EQ(Raw(*ReadVariable(SetupTextSizeVariable, LauncherVendorGuid)), Words({80, 0, 25, 0}));
}

TEST_F(Maintenance, ARefusedWriteIsShownLosesNothingAndCanBeRepeated) {
  struct CASE {
    // Makes the edit and leaves it pending, so that the commit is all that a fault can hit.
    std::function<void()> Edit;
    size_t Remaining;  // boot options, in the end
    // The least count that the sweep must reach, which guards against a sweep that ends before the
    // commit has made its writes.
    size_t Writes;
  };
  const CASE Cases[] = {
      {[&] {
         // Gamma is picked as the next boot and deleted in the same commit, so the two values
         // touch one option. Of four options two are left.
         User.Pick("Boot Next Value", "Gamma");
         User.Set("Auto Boot Time-out", "1");
         Walk({"Boot Options", "Delete Boot Option", "Alpha", "Gamma"});
       },
       2, 7},
      {[&] {
         Walk({"Boot Options", "Add Boot Option"});
         EnterFirstVolume();
         User.Select("new.efi");
       },
       5, 2},
      {[&] {
         Walk({"Driver Options", "Change Driver Order"});
         User.Raise("Change the order", "Card", 1);
       },
       4, 1},
      {[&] {
         Walk({"Console Options", "COM Attribute Setup Page", "Serial(0x3)"});
         User.Pick("Baud Rate", "300");
       },
       4, 3},
  };
  for (const auto& [Edit, Remaining, Writes] : Cases) {
    auto Prepare = [&] {
      PutFile("new.efi", "");
      PutOptions("Boot", {"Alpha", "Beta", "Gamma", "Delta"});
      PutOptions("Driver", {"Disk", "Card"});
      AddSerialPorts();
      OpenMaintenance();
      Edit();
      // The cursor waits on Commit, so the swept step is one Enter and the writes of the
      // preparation stay out of it.
      User.MoveTo(Commit);
    };
    auto ExpectNothingLost = [&] {
      for (auto [Number, Name] : {std::pair<int, std::string>{0x11, "Beta"}, {0x13, "Delta"}}) {
        EXPECT_THAT(OwnBootOrder(), Contains(Number));
        EXPECT_EQ(Variable(OptionName("Boot", Number)), LoadOption(Active, Name, PathBytes("\\" + Name + ".efi")));
      }
      // Either the old order or the new one will do, since a fault may strike before or after it
      // is written; a shorter one will not.
      EXPECT_THAT(Variable("DriverOrder"), testing::AnyOf(Words({0x10, 0x11}), Words({0x11, 0x10})));
      for (const char* Name : {"ConIn", "ConOut", "ErrOut"}) EXPECT_NE(Variable(Name), "") << Name;
    };
    auto Verify = [&](bool Struck) {
      EXPECT_EQ(User.Sees("could not be saved"), Struck);
      ExpectNothingLost();
      if (!Struck) return;
      // Dismisses the message. The same commit must now finish what it had left, without the edit
      // being made again.
      Type("\n");
      User.Select(Commit);
      ExpectNothingLost();
      EXPECT_EQ(OwnBootOrder().size(), Remaining);
    };
    EXPECT_GE(SweepFaults({FAULT::VariableWrite, Prepare, [&] { Type("\n"); }, Verify}), Writes);
  }
}

TEST_F(Maintenance, NeverDeletesAnotherOptionWhenMemoryRunsOut) {
  auto Prepare = [&] {
    PutOptions("Boot", {"Alpha", "Beta"});
    OpenMaintenance({"Boot Options", "Delete Boot Option", "Alpha"});
  };
  auto Verify = [&](bool Struck) {
    if (User.Sees("Out of Resources")) Type("\n");
    // The tick may still be pending, so the save is repeated. It must then delete Alpha or
    // nothing, even if Alpha is already gone and Beta has moved into its row.
    if (IsWaiting() && User.Title() == "Delete Boot Option") User.Save();
    EXPECT_THAT(OwnBootOrder(), Contains(0x11));
    if (!Struck) EXPECT_THAT(OwnBootOrder(), ElementsAre(0x11));
  };
  // A stride of 29 tries only some of the allocations; more than 10 rounds make sure that the
  // sweep did not end at once.
  EXPECT_GT(SweepFaults({FAULT::Allocation, Prepare, [&] { User.Save(); }, Verify, /*Stride=*/29}), 10u);
}

}  // namespace
