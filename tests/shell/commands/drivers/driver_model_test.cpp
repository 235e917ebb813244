// The commands that show, connect, configure and diagnose drivers, on a bus driver of the test's own and on Quillon.
#include <set>

#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "platform/base/variable.h"
#include "platform/uefi/pci_io.h"
#include "platform/uefi/pci_root_bridge.h"
#include "tests/shell/commands/drivers/drivers_test.h"

namespace {

// PciRoot(0x7), and Ctrl(0x1) below it.
constexpr uint8_t BusPath[] = {2, 1, 12, 0, 0xD0, 0x41, 3, 0x0A, 7, 0, 0, 0, 0x7F, 0xFF, 4, 0};
constexpr uint8_t ChildPath[] = {2, 1, 12, 0, 0xD0, 0x41, 3, 0x0A, 7,    0,    0, 0,
                                 1, 5, 8,  0, 1,    0,    0, 0,    0x7F, 0xFF, 4, 0};

// The protocol functions below are plain function pointers without captures, so they reach the
// driver under test through this. The constructor sets it, and the BusDriver made last is the one
// that gets the calls.
BusDriver* Current;

// Logs a call with the handle it was aimed at: "child" if there is one, else "bus", or "all" when
// neither is given. It returns the Verdict that the test has chosen, so setting the language eng
// on the bus adds "set eng bus" and a newline to Calls.
EFI_STATUS Note(const std::string& Call, EFI_HANDLE Controller, EFI_HANDLE Child) {
  Current->Calls += Call + (Child ? " child\n" : Controller ? " bus\n" : " all\n");
  return Current->Verdict;
}

// The members are given by position and must keep the order of the protocol: set, validate, force
// defaults, languages. Set and force hand out Current->Action whatever the Verdict is. The
// languages are three-letter codes run together, so "engfra" means eng and fra.
const EFI_DRIVER_CONFIGURATION_PROTOCOL Configuration{
    [](auto*, EFI_HANDLE Controller, EFI_HANDLE Child, const char* Language, auto* Action) {
      *Action = Current->Action;
      return Note(std::string{"set "} + Language, Controller, Child);
    },
    [](auto*, EFI_HANDLE Controller, EFI_HANDLE Child) { return Note("validate", Controller, Child); },
    [](auto*, EFI_HANDLE Controller, EFI_HANDLE Child, uint32_t Type, auto* Action) {
      *Action = Current->Action;
      return Note("force " + std::to_string(Type), Controller, Child);
    },
    "engfra"};

EFI_STATUS RunDiagnostics(EFI_DRIVER_DIAGNOSTICS_PROTOCOL*, EFI_HANDLE Controller, EFI_HANDLE Child,
                          EFI_DRIVER_DIAGNOSTIC_TYPE Type, const char* Language, EFI_GUID**, size_t*, char16_t** Text) {
  *Text = *String::From(u"findings")->Release();
  return Note("test " + std::to_string(Type) + " " + Language, Controller, Child);
}

const EFI_DRIVER_DIAGNOSTICS_PROTOCOL OlderDiagnostics{RunDiagnostics, "engfra"};
// Both protocols share one layout and one function, so the older type serves for the newer
// protocol too. They differ in the form of their languages, and the language noted in Calls
// therefore tells which of them a command has picked.
const EFI_DRIVER_DIAGNOSTICS_PROTOCOL NewerDiagnostics{RunDiagnostics, "en-US;fr-FR"};

}  // namespace

// The name is longer than the column in "drivers", which cuts it, while "dh -d" shows it whole.
BusDriver::BusDriver() : NamedDriver(u"A bus driver with a name that is too long") { Current = this; }

// Accepts just the test's own bus, and that only while it has no child. A second connect therefore
// finds no driver, and Starts grows by one for each real start.
Result<> BusDriver::Supported(EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  return Controller == Bus && !Child ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

Result<> BusDriver::Start(EFI_HANDLE, const EFI_DEVICE_PATH_PROTOCOL*) {
  void* Unused = nullptr;
  ++Starts;
  // Opening the bus by driver records this driver as its manager, which is what disconnect and the
  // listings go by.
  BootServices->OpenProtocol(Bus, &Slots, &Unused, DriverBindingHandle, Bus, EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Child is null here, so the firmware makes a new handle for the path and stores it in Child.
  TRY(BootServices->InstallProtocolInterface(&Child, &EFI_DEVICE_PATH_PROTOCOL::Guid, EFI_NATIVE_INTERFACE,
                                             const_cast<uint8_t*>(ChildPath)));
  // Opening the same protocol once more on behalf of the child records the bus as its parent.
  // devtree, "dh -d" and the child counts rest on this entry.
  return BootServices->OpenProtocol(Bus, &Slots, &Unused, DriverBindingHandle, Child,
                                    EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
}

// The firmware calls this first with the children to remove and then with a count of 0 for the bus
// itself. One call to CloseProtocol serves both, undoing the open made for the child or the one
// made for the bus.
Result<> BusDriver::Stop(EFI_HANDLE, size_t ChildCount, const EFI_HANDLE*) {
  TRY(BootServices->CloseProtocol(Bus, &Slots, DriverBindingHandle, ChildCount > 0 ? Child : Bus));
  if (ChildCount == 0) return {};
  // Clearing Child lets Supported accept the bus again. The path is the only protocol that Start
  // put on the handle, so the handle goes away with it.
  return BootServices->UninstallProtocolInterface(std::exchange(Child, nullptr), &EFI_DEVICE_PATH_PROTOCOL::Guid,
                                                  const_cast<uint8_t*>(ChildPath));
}

// With a null Handle the firmware makes a new one. The parameter is a local copy, so callers must
// use the returned handle; passing it in again puts further protocols on the same handle.
EFI_HANDLE DriverCommands::Plug(const EFI_GUID& Protocol, const void* Interface, EFI_HANDLE Handle) {
  EXPECT_OK(
      BootServices->InstallProtocolInterface(&Handle, &Protocol, EFI_NATIVE_INTERFACE, const_cast<void*>(Interface)));
  return Handle;
}

void DriverCommands::AddBus() {
  Run("");
  ASSERT_OK(Driver.emplace().Install());
  Plug(EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid, &Configuration, Driver->DriverBindingHandle);
  Plug(EFI_DRIVER_DIAGNOSTICS_PROTOCOL::Guid, &OlderDiagnostics, Driver->DriverBindingHandle);
  Plug(EFI_DRIVER_DIAGNOSTICS2_PROTOCOL::Guid, &NewerDiagnostics, Driver->DriverBindingHandle);
  Driver->Version = 0x10;
  // The inner call makes the handle with its device path, and the outer one adds the bus protocol
  // to it. Nothing calls through Slots, so its interface can be null.
  Driver->Bus = Plug(BusDriver::Slots, nullptr, Plug(EFI_DEVICE_PATH_PROTOCOL::Guid, BusPath));
  // Replaces the whole table, so a $C from an earlier connect does not stay behind.
  Numbers = {{"$D", NumberOf(Driver->DriverBindingHandle)}, {"$B", NumberOf(Driver->Bus)}};
}

void DriverCommands::ConnectBus() {
  AddBus();
  Expect("connect $B", "Connect - Handle [$B] Result Success.\n");
  // The child handle exists only after the connect, so its number cannot be looked up in AddBus.
  Numbers["$C"] = NumberOf(Driver->Child);
}

// Finds the number that the shell shows for a handle: puts a protocol on it that nothing else
// carries, lists the handles with that protocol and reads the first two characters below the
// heading. Marked must live until dh has run.
std::string DriverCommands::NumberOf(EFI_HANDLE Handle) {
  static constexpr EFI_GUID Mark = "00000000-0000-0000-0000-00000000000A"_guid;
  auto Marked = InstalledProtocol::Install(Handle, Mark, nullptr);
  std::string Listed = Run("dh -p 00000000-0000-0000-0000-00000000000a");
  return Listed.substr(Listed.find('\n') + 1, 2);
}

// Puts the handle numbers in place of names such as $B, at every place where they occur. A name
// that is not in Numbers stays as it is. The search starts over after each replacement and ends
// because the numbers contain no such name.
std::string DriverCommands::Fill(std::string Text) {
  for (const auto& [Name, Number] : Numbers)
    for (size_t Place; (Place = Text.find(Name)) != NotFound;) Text.replace(Place, Name.size(), Number);
  return Text;
}

// Fills in both the line and the expected output, since handle numbers are known only at run time,
// and then checks the status that the line left.
void DriverCommands::Expect(const std::string& Line, const std::string& Output, SHELL_STATUS Status) {
  EXPECT_EQ(Run(Fill(Line)), Fill(Output)) << Line;
  EXPECT_EQ(LastError(), Status) << Line;
}

namespace {

TEST_F(DriverCommands, RefuseBadLines) {
  AddBus();
  // The file must exist for the "drvcfg -o old" case, which refuses to overwrite it.
  PutFile("old", "");
  const std::pair<const char*, const char*> Cases[] = {
      {"connect -r $B $D", "connect: Too many arguments\n"},
      {"connect -c $B", "connect: Too many arguments\n"},
      {"connect $B $B", "connect: Handle - '$B' not found\n"},
      {"disconnect -nc", "disconnect: Too few arguments\n"},
      {"disconnect $B zz", "disconnect: Handle - 'zz' not found\n"},
      {"disconnect $B $B", "disconnect: Handle [$B] is not a valid driver handle\n"},
      {"reconnect -r -nc", "reconnect: Unknown flag - '-nc'\n"},
      {"dh $B -p BlockIO", "dh: Too many arguments\n"},
      {"dh decode -p", "dh: Missing argument for flag - '-p'\n"},
      {"devices -l", "devices: Missing argument for flag - '-l'\n"},
      {"unload FFF", "unload: Handle - 'FFF' not found\n"},
      {"drvdiag -s -m", "drvdiag: Too many arguments\n"},
      {"drvdiag -c $D $B $B", ""},
      {"drvcfg -v -f 1", "drvcfg: Flags conflict with - '-v' and '-f'\n"},
      {"drvcfg -f safe", "drvcfg: Bad value - 'safe' for flag - '-f'\n"},
      {"drvcfg -o new $D $B", "drvcfg: Unknown flag - '-o'\n"},
      {"drvcfg -o old", "drvcfg: File already exists - 'old'\n"},
      {"drvcfg -i new", "drvcfg: File not found - 'new'\n"},
  };
  for (auto [Line, Output] : Cases) Expect(Line, Output, SHELL_INVALID_PARAMETER);
}

TEST_F(DriverCommands, ConnectAndDisconnect) {
  AddBus();
  Expect("connect $D", "Connect - Handle [$B] Result Success.\n");
  // The bus already has its child, so Supported turns it down and no driver is found.
  Expect("connect $B $D", "Connect - Handle [$B] Result Not Found.\nConnect No drivers could be connected.\n",
         SHELL_DEVICE_ERROR);
  Numbers["$C"] = NumberOf(Driver->Child);
  Expect("reconnect $B $D $C", "Disconnect - ($B,$D,$C) Result Success.\nConnect - Handle [$B] Result Success.\n");
  Expect("disconnect $B", "Disconnect - ($B,00,00) Result Success.\n");
  // One start from "connect $D" and one from reconnect; the connect that found nothing added none.
  EXPECT_EQ(Driver->Starts, 2);

  // One variable is enough to bring a console back, but not for connect to succeed.
  ASSERT_OK(WriteVariable(u"ConOut", EFI_GLOBAL_VARIABLE, LastingVariable, ChildPath));
  Expect("connect -c", "", SHELL_DEVICE_ERROR);
  EXPECT_EQ(Driver->Starts, 3);
  // This takes everything down and then brings the consoles back. ConOut names the child, so the
  // bus is started a fourth time. With -nc that last step is left out and the child stays gone.
  Expect("disconnect -r", "");
  EXPECT_EQ(Driver->Starts, 4);
  Expect("disconnect -r -nc", "");
  EXPECT_EQ(Driver->Child, nullptr);
}

TEST_F(DriverCommands, AConsoleNamedByItsUsbClassIsSoughtOnUsbHostsOnly) {
  static std::array<uint8_t, 3> ClassCode;
  static const EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL Bridge{};
  static EFI_PCI_IO_PROTOCOL Function;
  // Answers the read of the class code at offset 9 of the PCI configuration space and fails every
  // other one. The three bytes are programming interface, subclass and base class, in that order.
  Function.Pci.Read = [](auto*, auto, uint32_t Offset, size_t Count, void* Buffer) {
    return Offset == 9 ? CopyToCaller(ClassCode, &Count, Buffer) : EFI_UNSUPPORTED;
  };
  AddBus();
  Plug(Bridge.Guid, &Bridge);
  Plug(Function.Guid, &Function, Driver->Bus);
  const uint8_t AnyKeyboard[] = {3, 15, 11, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 1, 0x7F, 0xFF, 4, 0};
  ASSERT_OK(WriteVariable(u"ConIn", EFI_GLOBAL_VARIABLE, LastingVariable, AnyKeyboard));

  // Base class 0x0C with subclass 0x05 is SMBus and must not be connected, while 0x03 is USB and
  // must be. The order matters: Starts is not reset between the passes, and once started the bus
  // would refuse a second start.
  for (auto [SubClass, Starts] : {std::pair<uint8_t, int>{0x05, 0}, {0x03, 1}}) {
    ClassCode = {0x30, SubClass, 0x0C};
    Run("connect -c");
    EXPECT_EQ(Driver->Starts, Starts);
  }
}

TEST_F(DriverCommands, ListingsShowTheBusAndItsChild) {
  ConnectBus();
  // The bus is a root with configuration and diagnostics, no parent, one driver and one child. The
  // child has one parent and neither a driver nor children.
  EXPECT_THAT(Run("devices"),
              HasSubstr(Fill("  $B R X X  0  1   1 PciRoot(0x7)\n  $C D - -  1  0   0 PciRoot(0x7)/Ctrl(0x1)\n")));
  EXPECT_THAT(Run("devices -sfo"), HasSubstr(Fill(R"-(DevicesInfo,"$B","R","Y","Y","0","1","1","PciRoot(0x7)")-")));
  std::string Drivers = Run("drivers");
  // 00000010 is the Version set in AddBus, and the name ends where the column does.
  EXPECT_THAT(Drivers, HasSubstr(Fill("$D 00000010 B X X  1  1 A bus driver with a name that is to ")));
  EXPECT_THAT(Drivers, testing::ContainsRegex("\\? - -  -  - [^\n]* Quillon\n"));
  Expect("devtree $B", " Ctrl[$B] PciRoot(0x7)\n   Ctrl[$C] PciRoot(0x7)/Ctrl(0x1)\n");
  Expect("dh -d $B",
         "$B: DevicePath(PciRoot(0x7)) 11111111-2222-3333-4444-555555555555 \n"
         "   Controller Name    : PciRoot(0x7)\n   Device Path        : PciRoot(0x7)\n   Controller Type    : ROOT\n"
         "   Configuration      : NO\n   Diagnostics        : NO\n"
         "   Managed by         : \n     Drv[$D]          : A bus driver with a name that is too long\n"
         "   Parent Controllers : <None>\n"
         "   Child Controllers  : \n     Child[$C]        : PciRoot(0x7)/Ctrl(0x1)\n");
  EXPECT_THAT(Run(Fill("dh -d $D")),
              testing::EndsWith(Fill("Bus\n   Configuration      : YES\n   Diagnostics        : YES\n"
                                     "   Managing           : \n     Ctrl[$B]         : PciRoot(0x7)\n"
                                     "       Child[$C]      : PciRoot(0x7)/Ctrl(0x1)\n")));
  Expect("dh -sfo $C", "HandleInfo, DriverName, ControllerName, $C, DevPath, DevicePath;\n");
  Expect("dh decode -p blockio", "blockio: 964E5B21-6459-11D2-8E39-00A0C969723B\n");
  Expect("dh decode -p none", "Protocol Name 'none' could not be identified.\n");
  // The same unknown name is an error when handles are listed by it, while decode just prints the
  // message and succeeds.
  Expect("dh -p none", "Protocol Name 'none' could not be identified.\n", SHELL_NOT_FOUND);

  void* Unused = nullptr;
  // Adds an open entry on the child with the driver as agent and the bus as controller, so that
  // openinfo has a known line to show.
  ASSERT_OK(BootServices->OpenProtocol(Driver->Child, &EFI_DEVICE_PATH_PROTOCOL::Guid, &Unused,
                                       Driver->DriverBindingHandle, Driver->Bus, EFI_OPEN_PROTOCOL_GET_PROTOCOL));
  EXPECT_THAT(Run(Fill("openinfo $C")), HasSubstr(Fill("  Drv[$D] Ctrl[$B] Cnt(01) GetProt   Image(A bus driver")));
}

TEST_F(DriverCommands, DevtreeGoesOnBehindAHandleThatIsGone) {
  ConnectBus();
  // Stopping the bus removes the child's handle. The one plugged in next carries the same path and
  // must still be listed, as the last line, although a handle before it no longer exists.
  Run(Fill("disconnect $B"));
  Plug(EFI_DEVICE_PATH_PROTOCOL::Guid, ChildPath);
  EXPECT_THAT(Run("devtree"), testing::EndsWith("] PciRoot(0x7)/Ctrl(0x1)\n"));
}

TEST_F(DriverCommands, DrvdiagPicksTheProtocolByTheLanguage) {
  // Run before the bus is added, while there is no driver with diagnostics.
  EXPECT_THAT(Run("drvdiag"), HasSubstr("'gEfiDriverDiagnostics2ProtocolGuid' is required"));
  ConnectBus();
  Expect("drvdiag -c", "Available Diagnostics.\nDriver [$D]: \n  Drv[$D] Ctrl[$B] Child[$C]\n");
  // Without -l the newer protocol is used with its first language, en-US. A three-letter code such
  // as fra leads to the older one, and fr-CA to the newer one, where fr-FR is the nearest match.
  Expect("drvdiag -s", "DrvDiag - ($D,$B,00) Result Success.\n");
  Expect("drvdiag -e -c -l fra", "DrvDiag - ($D,$B,$C) Result Success.\n");
  Driver->Verdict = EFI_DEVICE_ERROR;
  Expect("drvdiag -m -l fr-CA $D $B", "DrvDiag - ($D,$B,00) Result Device Error.\n", SHELL_NOT_FOUND);
  // The numbers are the test types: 0 for -s, 1 for -e and 2 for -m. Listing with -c alone made no
  // call.
  EXPECT_EQ(Driver->Calls, "test 0 en-US bus\ntest 1 fra child\ntest 2 fr-FR bus\n");
}

TEST_F(DriverCommands, DrvcfgDoesWhatTheDriverAsksFor) {
  ConnectBus();
  const std::string Bus = "Driver[$D]  Ctrl[$B]  Lang[engfra]    Driver Configuration";
  const std::string Child = "Driver[$D]  Ctrl[$B]  Child[$C]  Lang[engfra]    Driver Configuration";
  Expect("drvcfg -s -c", Bus + "\n" + Child + "\n");
  Expect("drvcfg -v $D $B $C", "Validate Configuration Options\n" + Child + " - Options valid\n");
  Expect("drvcfg $B", "Handle [$B] does not support configuration.\n", SHELL_UNSUPPORTED);

  Driver->Verdict = EFI_DEVICE_ERROR;
  // Without a controller the driver is asked about all of them at once, hence the dashes for the
  // controller and "all" in Calls.
  EXPECT_THAT(Run(Fill("drvcfg -s -l fra $D")),
              HasSubstr("Ctrl[--]  Lang[engfra]    Driver Configuration - Options not"));
  EXPECT_EQ(LastError(), SHELL_DEVICE_ERROR);

  Driver->Verdict = EFI_SUCCESS;
  Driver->Action = EfiDriverConfigurationActionRestartController;
  EXPECT_THAT(Run("drvcfg -f 0x10"),
              HasSubstr("Required is Restart controller\n\nPress [ENTER] to restart controller"));
  // The count is still 1, so the restart waits for the key.
  EXPECT_EQ(Driver->Starts, 1);
  EXPECT_THAT(Answer("\n"), HasSubstr("Controller restarted\n"));
  EXPECT_EQ(Driver->Starts, 2);

  Driver->Action = EfiDriverConfigurationActionStopController;
  Run(Fill("drvcfg -s $D $B"));
  EXPECT_THAT(Answer("\n"), HasSubstr("Controller stopped\n"));
  EXPECT_EQ(Driver->Child, nullptr);
  // The plain listing and the refused "drvcfg $B" never reached the driver. 0x10 arrives as 16,
  // and without -l the first language, eng, is used.
  EXPECT_EQ(Driver->Calls, "validate child\nset fra all\nforce 16 bus\nset eng bus\n");

  Driver->Action = EfiDriverConfigurationActionRestartPlatform;
  // The bus was stopped just before and has to be connected again before drvcfg can work on it.
  Run(Fill("connect $B"));
  Run("drvcfg -f 0");
  EXPECT_FALSE(WasReset());
  Answer("\n");
  EXPECT_TRUE(WasReset());
}

TEST_F(DriverCommands, ShortOfMemoryAListingFailsOrIsWhole) {
  for (const char* Line : {"drivers -sfo", "devtree", "dh -p DevicePath"}) {
    // Gathers the distinct outputs of the runs that reported success. Exactly one may remain: a
    // second would be a listing cut short by failed memory but passed off as whole, and none would
    // mean that no run succeeded.
    std::set<std::string> Successes;
    auto Verify = [&](const std::string& Output, bool) {
      if (LastError() == SHELL_SUCCESS) Successes.insert(Output);
    };
    SweepLine({.Line = Line, .Prepare = [&] { Run("openinfo"); }, .Verify = Verify, .Stride = 211});
    EXPECT_THAT(Successes, testing::SizeIs(1)) << Line;
  }
}

class NetworkDrivers : public DriverCommands {
 protected:
  NetworkDrivers() {
    auto Wire = std::make_shared<SimulatedWire>();
    Wire->AnswersArp = Wire->AnswersPing = true;
    Machine().Add<NetworkCard>(Wire);
  }

  // Sets the address anew each time, since the driver may have been unloaded or restarted since
  // the last ping. A missing interface simply ends in false.
  bool Pings() {
    Run("ifconfig -s eth0 static 10.0.2.15 255.255.255.0 10.0.2.2");
    return Run("ping -n 1 10.0.2.2").contains("1 received");
  }

  // Looks the number up afresh, because a driver that is loaded again need not get its old one.
  // Without the driver it returns "none", which is no handle number.
  std::string NumberOfQuillon() {
    for (const std::string& Line : Lines(Run("drivers")))
      if (Line.contains("Quillon")) return Line.substr(0, 2);
    return "none";
  }

  std::string WholeDatabase() {
    // drvcfg refuses to write to a file that exists, so the one from an earlier call is removed
    // first.
    Run("rm -q fs0:\\all");
    Run("drvcfg -o fs0:\\all");
    return FileContent("all");
  }
};

TEST_F(NetworkDrivers, PingWorksAgainAndNothingIsLeft) {
  // The image is put on the volume so that "load" can bring the driver back after it has been
  // unloaded.
  PutImage("Quillon", "Quillon.efi");
  ASSERT_TRUE(Pings());
  Numbers["$Q"] = NumberOfQuillon();
  EXPECT_THAT(Run(Fill("unload -v $Q")),
              testing::AllOf(HasSubstr("  Name..........: Quillon\n"), HasSubstr("  PdbFileName...: Quillon.pdb\n"),
                             HasSubstr(Fill("\nUnload - Handle [$Q].  [y/n]?\n"))));
  // Answering "n" must leave the driver loaded and the network working.
  Answer("n");
  EXPECT_TRUE(Pings());

  Expect("unload -n $Q", "Unload - Handle [$Q] Result Success.\n");
  // Checked while the driver is out, before a new copy is loaded.
  CheckLeaks();
  EXPECT_FALSE(Pings());
  Run("load Quillon.efi");
  EXPECT_TRUE(Pings());

  Expect("disconnect -r", "");
  // disconnect -r brings back consoles only, so the network stays down until connect -r.
  EXPECT_FALSE(Pings());
  Run("connect -r");
  EXPECT_TRUE(Pings());
  Run("reconnect -r");
  EXPECT_TRUE(Pings());
  Run("unload -n " + NumberOfQuillon());
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
}

TEST_F(NetworkDrivers, DrvcfgImportsOnlyWholeFiles) {
  // The last one belongs to the card.
  Numbers["$H"] = Lines(Run("drvcfg")).back().substr(std::size("Handle[") - 1, 2);
  Expect("drvcfg -o one $H", "DrvCfg - operation complete.\n");
  const std::string Original = FileContent("one"), Before = WholeDatabase();
  std::string Changed = Original;
  // The length 8 is given because the string would otherwise end at the first NUL. It finds "Engl"
  // in UTF-16, and changing one letter leaves all lengths in the file valid.
  size_t Letter = Changed.find(std::string{"E\0n\0g\0l\0", 8});
  ASSERT_NE(Letter, NotFound);
  Changed[Letter] = 'A';

  // Each file opens with a sound list, which must not be taken up either.
  auto Patched = [&](size_t Offset, char Value) { return std::string{Original}.replace(Offset, 1, 1, Value); };
  // The last four bytes are the header of the package that ends the list.
  const size_t EndPackage = Original.size() - 4;
  // Covers a file shorter than a list header, a list without its end package, a list length and a
  // package length that run past the data, and a wrong type in the end package, besides one
  // changed byte just before it.
  for (const std::string& Damaged : {Original.substr(0, 10), Original.substr(0, EndPackage), Patched(19, 1),
                                     Patched(22, 1), Patched(EndPackage + 3, 1), Patched(EndPackage - 1, 0x14)}) {
    PutFile("bad", Changed + Damaged);
    Expect("drvcfg -i bad", "drvcfg: Read file error - 'bad'\n", SHELL_DEVICE_ERROR);
  }
  // The sound list at the start of each file was not applied either, so a file has to be checked
  // to its end before anything in it is taken up.
  EXPECT_TRUE(WholeDatabase() == Before);

  PutFile("changed", Changed);
  Expect("drvcfg -i changed", "Handle[$H] successfully updated from file.\nDrvCfg - operation complete.\n");
  EXPECT_FALSE(WholeDatabase() == Before);
  // Importing the first export again must bring the database back byte for byte.
  Expect("drvcfg -i one $H", "DrvCfg - operation complete.\n");
  EXPECT_TRUE(WholeDatabase() == Before);
  EXPECT_THAT(Run("drvcfg -i all"), testing::EndsWith("DrvCfg - operation complete.\n"));
  // With the card's driver stopped its list is gone from the database, so the import skips the
  // file's list and says so.
  Run("disconnect -r");
  EXPECT_THAT(Run("drvcfg -i one"), HasSubstr("from file not found in HII DB. Skipped.\n"));
}

}  // namespace
