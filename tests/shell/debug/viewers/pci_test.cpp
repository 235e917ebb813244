// pci: its options, the list, the dump and its explanation, on sound and on hostile hardware.
#include <bitset>

#include "firmware/host/pci/pci_machine.h"
#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/pci_io.h"
#include "shell/lib/devices/root_bridge.h"
#include "tests/shell/debug/viewers/viewer_test.h"

namespace {

// Each line gives an offset and the bytes from there on. Bit 4 of the status byte at 06 announces
// a capability list, and the byte at 34 points to its start, 40. Tests append lines, and a later
// line replaces bytes of an earlier one.
const std::string EndpointHeader = "00: 34 12 78 56 00 00 10 00 00 00 00 02\n34: 40\n";
const std::string Endpoint = EndpointHeader + "40: 10 00 02 00 00 00 00 00 00 00 00 00 23\n";

class Pci : public ShellTest {
 protected:
  void Install(const std::string& Dump) { Machine().Add<PciMachine>(ParsePciDump(Dump).value()); }

  // Of a function in a segment of its own.
  std::string Explain(const std::string& Space, const std::string& Options = "") {
    // The counter goes up before its first use, so functions get segments 1, 2 and so on, and one
    // test can explain many functions on the same machine.
    Install(HexText(++Segment) + ":00:00.0\n" + Space);
    // Options is joined straight to the segment number, so it has to begin with a space, as " -ec
    // e" does.
    return Run("pci 0 0 -i -s " + HexText(Segment) + Options);
  }

  std::string ExplainExtended(const std::string& Space, const std::string& Options = "") {
    // Keeps what follows the last line of the Express capability. The zeros can be part of the
    // mark because that register lies at 40 + 20 = 60, where neither Endpoint nor the appended
    // lines put anything.
    return Between(Explain(Endpoint + Space, Options), "Root Status(20):              00000000\n", "$");
  }

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL& Bridge() { return *LocateProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>().value(); }

  size_t Segment = 0;
};

TEST_F(Pci, RefusesWhatItCannotShow) {
  EXPECT_EQ(Run("pci"), "pci: Protocol - PciRootBridgeIo not found.\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
  Machine().Add<PciMachine>();
  struct CASE {
    std::string Arguments, Message;
    SHELL_STATUS Status = SHELL_INVALID_PARAMETER;
  };
  // Arguments are hexadecimal, and 100, 20 and 8 are the first values past the range of bus,
  // device and function. Bus 1a and segment 10000 parse well and fail only in the search for a
  // root bridge, hence the other status.
  for (auto [Arguments, Message, Status] : std::vector<CASE>{
           {"0", "Too few arguments."},
           {"0 0 0 0", "Too many arguments."},
           {"-s -ec", "Missing argument for flag - '-ec'"},
           {"0 0 -s", "Missing argument for flag - '-s'"},
           {"100 0", "Invalid argument - '100'"},
           {"0 20", "Invalid argument - '20'"},
           {"0 1f 8", "Invalid argument - '8'"},
           {"0 g", "Invalid parameter - 'g'. Must be hexadecimal."},
           {"0 0 -ec z", "Invalid parameter - 'z'. Must be hexadecimal."},
           {"1a 0", "Cannot find protocol interface for segment 0, bus 1A.", SHELL_NOT_FOUND},
           {"0 0 -s 10000", "Cannot find protocol interface for segment 10000, bus 0.", SHELL_NOT_FOUND}}) {
    EXPECT_EQ(Run("pci " + Arguments), "pci: " + Message + '\n');
    EXPECT_EQ(LastError(), Status) << Arguments;
  }

  // From here on no read succeeds. A function asked for by address gives an error, while the list
  // finds nothing and does not even print its headings.
  Bridge().Pci.Read = Always<EFI_DEVICE_ERROR>;
  EXPECT_EQ(Run("pci 0 0"), "pci: Cannot read configuration data.\n");
  EXPECT_EQ(LastError(), SHELL_ACCESS_DENIED);
  EXPECT_EQ(Run("pci"), "");
  Bridge().Configuration = Always<EFI_DEVICE_ERROR>;
  EXPECT_EQ(Run("pci"), "pci: Handle protocol or configuration error.\n");
  EXPECT_EQ(LastError(), SHELL_NOT_FOUND);
}

TEST_F(Pci, ListsTheFunctionsThatADeviceOwnsUpTo) {
  // A function above 0 is listed only if function 0 exists and has bit 7 set in the header type at
  // 0E. Device 02 lacks that bit, device 03 has no function 0, and device 1f holds 80 there, so
  // 1f.7 is found across the gap.
  Install(
      "00:02.0\n00: 86 80 01 00 00 00 00 00 00 30 03 0c\n"
      "00:02.1 Behind a single-function device\n00: 86 80 02 00\n"
      "00:03.1 Without a function 0\n00: 86 80 03 00\n"
      "00:1f.0\n00: 86 80 04 00 00 00 00 00 00 00 42 02 00 00 80\n"
      "00:1f.7\n00: 86 80 05 00 00 00 00 00 00 00 00 42\n"
      "0002:ff:00.0\n00: b3 15 ab 10 00 00 00 00 00 00 00 02\n");
  const std::string List =
      "   Seg  Bus  Dev  Func\n   ---  ---  ---  ----\n"
      "    00   00   02    00 ==> Serial Bus Controllers - USB\n"
      "             Vendor 8086 Device 0001 Prog Interface 30\n"
      "    00   00   1F    00 ==> Network Controller - UNDEFINED\n"
      "             Vendor 8086 Device 0004 Prog Interface 0\n"
      "    00   00   1F    07 ==> UNDEFINED - UNDEFINED\n"
      "             Vendor 8086 Device 0005 Prog Interface 0\n"
      "    02   FF   00    00 ==> Network Controller - Ethernet controller\n"
      "             Vendor 15B3 Device 10AB Prog Interface 0\n";
  EXPECT_EQ(Run("pci"), List);
  EXPECT_THAT(Run("pci 0 2 -i"), EndsWith("Class: Serial Bus Controllers - USB - xHCI\n"));
  EXPECT_THAT(Run("pci 0 1f -i"),
              EndsWith("Multi-function, PCI device\nClass: Network Controller - UNDEFINED - UNDEFINED\n"));
  EXPECT_THAT(Run("pci ff 0 -s 2 -i"), EndsWith("Class: Network Controller - Ethernet controller - \n"));

  // A root bridge that does not tell its resources is asked for every bus.
  static std::bitset<256> Asked;
  Bridge().Configuration = Always<EFI_UNSUPPORTED>;
  // Only a lambda that captures nothing becomes a plain function pointer, so Asked has to be
  // static to be reached from here.
  Bridge().Pci.Read = [](auto*, auto, uint64_t Address, size_t, void*) {
    Asked.set(Address >> 24 & 0xFF);
    return EFI_DEVICE_ERROR;
  };
  Run("pci");
  EXPECT_TRUE(Asked.all());
  EXPECT_EQ(Run("pci 80 0"), "pci: Cannot read configuration data.\n");
}

TEST_F(Pci, EndsWhenTheUserBreaks) {
  std::string Dump;
  for (int Device = 0; Device < 32; ++Device) Dump += "00:" + HexText(Device) + ".0\n" + Endpoint;
  Install(Dump);
  Run("pci -b");
  Answer("q");
  EXPECT_EQ(LastError(), SHELL_ABORTED);
}

TEST_F(Pci, DumpsTheExtendedSpaceOfExpressFunctionsOnly) {
  Machine().Add<PciMachine>();
  auto Plain = Lines(Run("pci 0 0"));
  // One heading, four rows for 00 to 3F, one line between, and twelve rows for 40 to FF make 18.
  // The line between is why the row for 40 is at index 6 and not 5.
  ASSERT_EQ(Plain.size(), 18u);
  EXPECT_EQ(Plain[0], "  PCI Segment 00 Bus 00 Device 00 Func 00 [EFI 0000000000]");
  EXPECT_EQ(Plain[1], "  00000000: 36 1B 08 00 06 00 00 00-00 00 00 06 00 00 00 00  *6...............*");
  EXPECT_THAT(Plain[6], StartsWith("  00000040: "));

  std::string Express = Run("pci 1 0 0 -ec 3");
  EXPECT_THAT(
      Express,
      HasSubstr("\n\nStart dumping PCIex extended configuration space (0x100 - 0xFFF).\n\n  00000100: 03 00 01"));
  EXPECT_THAT(Lines(Express).back(), StartsWith("  00000FF0: "));
}

TEST_F(Pci, FindsTheExpressCapabilityThroughTheList) {
  const std::string CardBus = "00: 34 12 78 56 00 00 10 00 00 00 07 06 00 00 02\n14: 80\n80: 10\n";
  // FC is the last place where a capability can start. The cases that find nothing have an unknown
  // header type, a cleared list bit, a pointer to itself, a ring from 40 to 44 and back, or a
  // pointer to 42, which is no multiple of four. The walk has to end on the rings, or the test
  // would hang.
  for (auto [Space, IsFound] :
       std::vector<std::pair<std::string, bool>>{{EndpointHeader + "40: 01 fc\nfc: 10 00 02 00\n", true},
                                                 {CardBus, true},
                                                 {CardBus + "0e: 03\n", false},
                                                 {Endpoint + "06: 00\n", false},
                                                 {EndpointHeader + "40: 01 40\n", false},
                                                 {EndpointHeader + "40: 01 44 00 00 05 40\n", false},
                                                 {EndpointHeader + "40: 01 42 10\n", false}})
    EXPECT_EQ(Explain(Space).contains("Pci Express device capability structure:"), IsFound) << Space;
}

TEST_F(Pci, ExplainsTheRegistersThatThePortTypeHas) {
  // Register holds two bytes, low first: "42 01" is 0142, with version 2 in bits 3:0, port type 4
  // in bits 7:4 and the slot flag in bit 8. The trailing 00 01 sets the device capabilities to
  // 0100, so bits 8:6 hold 4, the latency of 1 us expected below.
  auto OfPort = [&](const std::string& Register) {
    return Explain(EndpointHeader + "40: 10 00 " + Register + " 00 01\n");
  };
  std::string Output = OfPort("02 00");
  EXPECT_THAT(Output, HasSubstr("CapID( 0):          10\nNextCap Ptr( 1):    00\nCap Register( 2):             0002\n"
                                "  Capability Version(3:0):          0x0002\n"
                                "  Device/PortType(7:4):             PCI Express Endpoint\n"
                                "  Interrupt Message Number(13:9):   0x00000\n"));
  EXPECT_THAT(Output, HasSubstr("  Endpoint L0s Acceptable Latency(8:6):     Maximum of 1 us\n"));
  EXPECT_THAT(Output,
              HasSubstr("Slot Control(18):             0000\nSlot Status(1A):              0000\nRoot Control"));
  EXPECT_THAT(OfPort("72 00"), HasSubstr("\n  Bridge Configuration Retry Enable(15):  0\n"));

  // The digits of Expected follow the order of these labels. For 42 01, a root port with a slot,
  // 10011111 leaves out only Function Level Reset and Captured Slot.
  const char* Labels[] = {"Slot Implemented", "Function Level Reset", "Captured Slot",    "(RCB)",
                          "Link Disable",     "Link Training",        "MRL Sensor State", "PME Pending"};
  for (auto [Register, Expected] : {std::pair{"02 01", "01010100"},
                                    {"42 01", "10011111"},
                                    {"42 00", "10011101"},
                                    {"52 01", "00100100"},
                                    {"62 01", "10001110"},
                                    {"72 00", "00010100"},
                                    {"82 00", "00011100"},
                                    {"92 00", "01000000"},
                                    {"a2 00", "00000000"}}) {
    std::string Shown;
    Output = OfPort(Register);
    for (const char* Label : Labels) Shown += Output.contains(Label) ? '1' : '0';
    EXPECT_EQ(Shown, Expected) << Register;
  }
}

TEST_F(Pci, WalksTheExtendedCapabilitiesOnce) {
  // A header has the identifier in bits 15:0, the version in 19:16 and the next offset in 31:20.
  // 1e 00 01 20 is 2001001E, so 200 comes next, and 1001000E there leads back to 100.
  const std::string Loop = "100: 1e 00 01 20\n200: 0e 00 01 10 34 12 78 56\n";
  const std::string Routing =
      "  ARI\n    AriCapability                     1234\n    AriControl                        5678\n"
      "    00000200: 0E 00 01 10 34 12 78 56-                         *....4.xV*\n";
  EXPECT_EQ(ExplainExtended(Loop),
            "Unknown PCIe extended capability ID (001Eh).  No interpretation available.\n" + Routing);
  EXPECT_EQ(ExplainExtended(Loop, " -ec e"), Routing);
  EXPECT_EQ(ExplainExtended("100: 0e 00 00 00\n"), "");
  // The next offset 0F0 lies below 100, outside the extended space, so the ARI header planted
  // there must not be shown.
  EXPECT_EQ(CountOf(ExplainExtended("100: 0e 00 01 0f\nf0: 0e 00 01 00\n"), "ARI"), 1u);
}

TEST_F(Pci, SizesEachExtendedCapabilityAndStopsAtTheEndOfTheSpace) {
  struct CASE {
    std::string Content, Piece;
    size_t DumpLength;
  };
  // Lengths depend on fields in the content. In the vendor-specific case 00 00 50 01 is 01500000,
  // whose bits 31:20 give 15 hexadecimal, or 21 bytes. In the first ACS case, bit 5 of 20 brings a
  // control vector whose size field of 0 means 256 bits, so 8 + 32 = 40 bytes; 1f lacks that bit
  // and leaves 8.
  for (auto [Content, Piece, DumpLength] :
       std::vector<CASE>{{"01 00 01 00", "  Advanced Error Reporting\n", 0x48},
                         {"08 00 01 00 02", "  Virtual Channel Capability Extended Item[2]\n", 52},
                         {"05 00 01 00 00 03", "    LinkEntry[3] ", 24},
                         {"0b 00 01 00 00 00 50 01", "  VendorSpecific\n", 21},
                         {"0d 00 01 00 20", "    EgressControlVectorByte[20] ", 40},
                         {"0d 00 01 00 1f", "  ACS\n", 8},
                         {"15 00 01 00 00 00 00 00 40", "  Resizeable Bar Capability [2]\n", 16},
                         {"16 00 01 00 02", "    DpaPowerAllocationArray[3] ", 18},
                         {"17 00 01 00 00 00 01 00", "\n        0000010C: 00 00  ", 14},
                         {"19 00 01 00", "\n        0000010C: 00 00 00 00  ", 16}}) {
    std::string Output = ExplainExtended("100: " + Content + '\n');
    EXPECT_THAT(Output, HasSubstr(Piece));
    size_t Dumped = 0;
    // A dump row ends in one character per byte between two stars, so *....4.xV* counts as 10 - 2
    // = 8 bytes. Nested dumps of single fields are indented by eight spaces and do not match the
    // prefix.
    for (const std::string& Line : Lines(Output))
      if (Line.starts_with("    0000")) Dumped += Line.size() - Line.find('*') - 2;
    EXPECT_EQ(Dumped, DumpLength) << Content;
  }

  // The first header leads to FF8. The capability there is 48 hexadecimal bytes long elsewhere,
  // but only the eight up to FFF exist; a further row would begin at 1008.
  std::string Cut = ExplainExtended("100: 1e 00 81 ff\nff8: 01 00 01 00 11 22 33 44\n");
  EXPECT_THAT(Cut, HasSubstr("44332211\n    00000FF8: 01 00 01 00 11 22 33 44-  "));
  EXPECT_THAT(Cut, Not(HasSubstr("00001008")));
}

TEST_F(Pci, NoViewerReportsSuccessForOutputThatWasLost) {
  for (auto [Line, Ending] : {std::pair{"pci", "Prog Interface 2\n"}, {"smbiosview -t 127", "=\n"}}) {
    // Successes are gathered and compared only after the sweep, so it does not matter when the
    // unstruck run gives the whole length.
    std::optional<size_t> WholeLength;
    std::vector<size_t> Successes;
    SweepLine({.Line = Line,
               .Prepare =
                   [&] {
                     Machine().Add<PciMachine>();
                     Machine().Add<SmbiosTable>();
                   },
               .Verify =
                   [&](const std::string& Output, bool Struck) {
                     if (!Struck) WholeLength = Output.size();
                     if (!Struck) EXPECT_THAT(Output, EndsWith(Ending));
                     if (Variable("lasterror") == "0x0") Successes.push_back(Output.size());
                   },
               .Stride = 7});
    EXPECT_THAT(Successes, testing::Each(testing::Ge(WholeLength.value()))) << Line;
  }
}

using PciHardware = MachineTest;

TEST_F(PciHardware, FunctionsHangBehindTheirBridgesAndKeepWhatIsWritten) {
  Machine().Add<PciMachine>();
  EFI_HANDLE Handle = HandlesWith(EFI_PCI_IO_PROTOCOL::Guid)->back();
  DevicePath Expected;
  ASSERT_TRUE(Expected.AppendNode(ACPI_HID_DEVICE_PATH{.HID = EisaPnpId(0x0A03)}) &&
              Expected.AppendNode(PCI_DEVICE_PATH{.Device = 1}) && Expected.AppendNode(PCI_DEVICE_PATH{}));
  EXPECT_TRUE(*DevicePathOf(Handle) == Expected.View());

  auto* Function = *HandleProtocol<EFI_PCI_IO_PROTOCOL>(Handle);
  auto* Bridge = *LocateProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>();
  size_t Segment, Bus, Device, Number;
  ASSERT_OK(Function->GetLocation(Function, &Segment, &Bus, &Device, &Number));
  uint32_t Written = 0x12345678, Read[2] = {};
  ASSERT_OK(Function->Pci.Write(Function, EfiPciIoWidthUint32, 0xFFC, 1, &Written));
  ASSERT_OK(Bridge->Pci.Read(Bridge, EfiPciWidthUint32, PciAddress(Bus, Device, Number, 0xFFC), 1, Read));
  EXPECT_EQ(Read[0], Written);
  // Two words from FFC would pass the end of the space at 1000.
  EXPECT_EQ(Bridge->Pci.Read(Bridge, EfiPciWidthUint32, PciAddress(Bus, Device, Number, 0xFFC), 2, Read),
            EFI_UNSUPPORTED);
  // This function has only the first 256 bytes, so the word at FC is real and the one at 100 reads
  // as all ones.
  ASSERT_OK(Bridge->Pci.Read(Bridge, EfiPciWidthUint32, PciAddress(0, 0, 0, 0xFC), 2, Read));
  EXPECT_THAT(Read, testing::ElementsAre(0, UINT32_MAX));
}

TEST(PciDump, SaysWhatIsWrongWithAText) {
  for (auto [Text, Complaint] : {std::pair{"", "Holds no"},
                                 {"00: 01", "Line 1 is neither"},
                                 {"00:00.0\n00: 100", "Line 2"},
                                 {"00:00.0\nfff: 01 02", "Line 2"},
                                 {"00:20.0", "Line 1"},
                                 {"00:00.0 x\n\tFlags", "no bytes"},
                                 {"00:00.0\n00: 01\n\n0000:00:00.0", "Line 4 names a function for the second time"}})
    EXPECT_THAT(ParsePciDump(Text).error(), HasSubstr(Complaint));
}

}  // namespace
