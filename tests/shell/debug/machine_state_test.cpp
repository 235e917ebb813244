// memmap, mode, sermode, mm and dmem.
#include "firmware/host/pci/pci_machine.h"
#include "firmware/host/serial_port.h"
#include "platform/base/pages.h"
#include "platform/uefi/cpu_io.h"
#include "platform/uefi/pci_root_bridge.h"
#include "tests/fixture/shell_test.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

std::string Hex(uint64_t Number, int Digits = 1) {
  char Text[20];
  snprintf(Text, sizeof Text, "%0*lX", Digits, Number);
  return Text;
}

std::string Hex(const void* Address) { return Hex(reinterpret_cast<uintptr_t>(Address), 16); }

// Buses 2 to 3 of segment 1, some memory and every port. It notes each access, and reads as bytes of 0x5A.
class NotingBridge : public Host::Device, public EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
 public:
  NotingBridge()
      : EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL{.Mem = Space<'M'>,
                                        .Io = Space<'I'>,
                                        .Pci = Space<'P'>,
                                        .Configuration = Thunk<&NotingBridge::Configuration>,
                                        .SegmentNumber = 1},
        Installed(InstalledProtocol::Install<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(nullptr, this).value()) {}

  std::string Notes;
  EFI_STATUS Answer = EFI_SUCCESS;

 private:
  template <char Letter, bool Writing>
  Result<> Access(uint32_t Width, uint64_t Address, size_t Count, void* Buffer) {
    TRY(Answer);
    uint64_t Value = 0;
    Writing ? memcpy(&Value, Buffer, 1 << Width) : memset(Buffer, 0x5A, Count << Width);
    Notes += Letter + Hex(Address) + "/" + Hex(Count << Width) + (Writing ? "=" + Hex(Value) : "");
    return {};
  }

  template <char Letter>
  static constexpr ACCESS Space{Thunk<&NotingBridge::Access<Letter, false>>,
                                Thunk<&NotingBridge::Access<Letter, true>>};

  Result<> Configuration(void** List) {
    *List = Resources;
    return {};
  }

  EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR Resources[4] = {
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_BUS, .AddrRangeMin = 2, .AddrRangeMax = 3},
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_MEM, .AddrRangeMin = 0x1000, .AddrRangeMax = 0x1FFF},
      {.ResType = ACPI_ADDRESS_SPACE_TYPE_IO, .AddrRangeMax = 0xFFFF},
      {.Desc = ACPI_END_TAG_DESCRIPTOR}};
  InstalledProtocol Installed;
};

class MachineState : public ShellTest {
 protected:
  struct FAILURE {
    std::string Line;
    std::string Complaint;
    SHELL_STATUS Status = SHELL_INVALID_PARAMETER;
  };

  void ExpectFailures(std::initializer_list<FAILURE> Cases) {
    for (auto [Line, Complaint, Status] : Cases) {
      EXPECT_EQ(Run(Line), Line.substr(0, Line.find(' ')) + ": " + Complaint + "\n");
      EXPECT_EQ(LastError(), Status) << Line;
    }
  }
};

TEST_F(MachineState, MemmapListsAndTotalsByType) {
  struct WIDE_DESCRIPTOR {
    EFI_MEMORY_DESCRIPTOR Range;
    uint64_t Later;
  };
  static std::vector<WIDE_DESCRIPTOR> Map;
  Map.clear();
  for (uint32_t Type = 0; Type < 15; ++Type)
    Map.push_back(
        {{.Type = EFI_MEMORY_TYPE{Type}, .PhysicalStart = Type << 20, .NumberOfPages = Type + 1, .Attribute = 0xF}});
  for (uint32_t Type : {0x80000000u, 0x70000001u, 0x80000000u})
    Map.push_back({{.Type = EFI_MEMORY_TYPE{Type}, .PhysicalStart = 1ul << 32, .NumberOfPages = 1000}});
  StartShell();
  auto Real =
      std::exchange(BootServices->GetMemoryMap, [](size_t* Size, auto* Buffer, size_t*, size_t* Stride, uint32_t*) {
        *Stride = sizeof(WIDE_DESCRIPTOR);
        return CopyToCaller(BytesOf(Map), Size, Buffer);
      });

  auto Table = Lines(Run("memmap"));
  ASSERT_EQ(Table.size(), 1 + 18 + 1 + 14 + 2 + 2u);
  EXPECT_EQ(Table[0], "Type       Start            End              # Pages          Attributes");
  EXPECT_EQ(Table[4], "BS_Code    0000000000300000-0000000000303FFF 0000000000000004 000000000000000F");
  EXPECT_EQ(Table[16], "80000000   0000000100000000-00000001003E7FFF 00000000000003E8 0000000000000000");
  EXPECT_THAT(std::vector(Table.end() - 6, Table.end()),
              testing::ElementsAre("  Available :              8 Pages (32,768 Bytes)",
                                   "  Persistent:             15 Pages (61,440 Bytes)",
                                   "  70000001  :          1,000 Pages (4,096,000 Bytes)",
                                   "  80000000  :          2,000 Pages (8,192,000 Bytes)", "--------------",
                                   "Total Memory:             12 MB (12,636,160 Bytes)"));

  auto Records = Lines(Run("memmap -sfo"));
  ASSERT_EQ(Records.size(), 17u);
  EXPECT_EQ(Records[0], R"(ShellCommand,"memmap")");
  EXPECT_EQ(Records[11], R"(MemoryMap,"ACPIMemoryNVS","A00000","A0AFFF","B","F")");
  EXPECT_EQ(Records[16], R"(MemoryMapSummary,"12636160","4096","16384","20480","24576","28672","8192","12288",)"
                         R"("32768","49152","53248","36864","40960","45056","57344","61440")");

  BootServices->GetMemoryMap = Always<EFI_DEVICE_ERROR>;
  ExpectFailures({{"memmap", "Unable to get memory map", SHELL_ACCESS_DENIED}, {"memmap 1", "Too many arguments."}});
  BootServices->GetMemoryMap = Real;
}

TEST_F(MachineState, ModeListsAndSelects) {
  EXPECT_THAT(Run("mode"), StartsWith("Available modes for console output device.\n  Col    80 Row    25  *\n"));
  Run("mode 80 0x32");
  EXPECT_THAT(Run("mode"), HasSubstr("  Col    80 Row    25   \n  Col    80 Row    50  *\n"));
  auto Real = std::exchange(SystemTable->ConOut->SetMode, Always<EFI_DEVICE_ERROR>);
  ExpectFailures({{"mode 80 25", "Unable to change the mode.\nmode: No matching mode found to set"}});
  SystemTable->ConOut->SetMode = Real;
  ExpectFailures({{"mode 80", "Too few arguments."},
                  {"mode 80 25 1", "Too many arguments."},
                  {"mode 81 25", "No matching mode found to set"},
                  {"mode x 25", "Invalid argument - 'x'\nmode: No matching mode found to set"}});
}

TEST_F(MachineState, SermodeListsAndSetsPorts) {
  ExpectFailures({{"sermode", "No serial ports found."}});
  Machine().Add<SerialPort>(0);
  auto& Port = Machine().Add<SerialPort>(1);
  auto Listed = Lines(Run("sermode"));
  ASSERT_EQ(Listed.size(), 2u);
  std::string Index = Listed[1].substr(0, Listed[1].find('('));
  std::string Name = Index + "(" + Hex(reinterpret_cast<uintptr_t>(Port.Handle()), 8) + ") - ";
  std::string Set = "sermode " + Index;
  Port.Mode->Timeout = 1234;
  EXPECT_EQ(Run(Set + " 9600 e 7 15"), "Mode set on handle " + Index + " successfully.\n");
  EXPECT_EQ(Port.Mode->Timeout, 1234u);

  ExpectFailures({{Set + " 9600 e 8", "Too few arguments."},
                  {Set + " 9600 ee 8 1", "Invalid argument - 'ee'"},
                  {Set + " 9600 e 6 1", "Invalid argument - '6'"},
                  {Set + " 9600 e 8 3", "Invalid argument - '3'"},
                  {Set + " 9600 e 4 1", "One or more of the new settings is not supported on handle " + Index + ".",
                   SHELL_UNSUPPORTED},
                  {"sermode 1 9600 e 8 1", "Handle 01 is not a serial device handle."},
                  {"sermode 1", "No serial port or specified serial port found.", SHELL_NOT_FOUND}});
  Port.Fault = EFI_DEVICE_ERROR;
  ExpectFailures({{Set + " 300 N 8 1", "The serial device on handle " + Index + " is not functioning correctly.",
                   SHELL_ACCESS_DENIED}});
  EXPECT_EQ(Run("sermode"), Listed[0] + "\n" + Name + "(9600, E, 7, 1.5)\n");
  Port.Mode->Parity = 7;
  Port.Mode->StopBits = 4;
  EXPECT_EQ(Run(Set), Name + "(9600, U, 7, Unknown)\n");
}

TEST_F(MachineState, MmReadsAndWritesMemory) {
  auto Page = Pages::Allocate(16).value();
  std::ranges::fill(Page.Span(), 0x11);
  std::string At = Hex(Page.Span().data());
  EXPECT_EQ(Run("mm " + At + " BEEF -w 2"), "");
  EXPECT_EQ(Run("mm " + At + " -w 8 -n"), "MEM  0x" + At + " : 0x111111111111BEEF\n");
  EXPECT_EQ(Run("mm " + At + " -mmio -n"), "MMIO  0x" + At + " : 0xEF\n");
  EXPECT_EQ(RunScript({"mm " + At + " -w 4"}), "0x1111BEEF\n");

  EXPECT_THAT(Run("mm " + At + " -w 2"), StartsWith("MEM  0x" + At + " : 0xBEEF >"));
  for (std::string Bad : {"zz", "10000", "-1"})
    EXPECT_THAT(Answer(Bad + "\n"), HasSubstr("mm: Input had incorrect format\nMEM  0x" + At + " : 0xBEEF >"));
  EXPECT_THAT(Answer("\n"), HasSubstr(Hex(Page.Span().data() + 2) + " : 0x1111 >"));
  Answer("  abc def\nq\n");
  EXPECT_TRUE(AtPrompt());
  EXPECT_EQ(LastError(), SHELL_SUCCESS);
  EXPECT_EQ(*ReadAt<uint64_t>(Page.Span()), 0x111111110ABCBEEFu);
}

TEST_F(MachineState, MmRefusesWhatItCannotDo) {
  ExpectFailures({{"mm", "Too few arguments."},
                  {"mm 0 -io -pci", "Too many arguments."},
                  {"mm 0 -w", "Missing argument for flag - '-w'"},
                  {"mm 0 -w 3", "Bad value - '3' for flag - '-w'"},
                  {"mm xyz", "Invalid argument - 'xyz'"},
                  {"mm 1000 100", "Invalid argument - '100'"},
                  {"mm 1001 -w 2", "Address parameter 0000000000001001 is not aligned."},
                  {"mm 10000 -io", "IO address out of range 0 - 0xFFFF"},
                  {"mm FFFFFFFFFFFFFFFF -io", "IO address out of range 0 - 0xFFFF"},
                  {"mm 0 -pci", "Protocol - PciRootBridgeIo not found.", SHELL_NOT_FOUND},
                  {"mm 80 -io", "Unable to access address 0000000000000080: Unsupported", SHELL_DEVICE_ERROR}});
}

TEST_F(MachineState, MmGoesThroughTheRootBridgeThatHoldsTheAddress) {
  auto& Bridge = Machine().Add<NotingBridge>();
  for (auto [Line, Note] : {std::pair{"mm 102040510 -pci -w 4 -n", "P2040510/4"},
                            {"mm 10304050FC 7 -pcie", "P30405FC/1=7"},
                            {"mm 1030405100 1234 -pcie -w 2", "P10003040500/2=1234"},
                            {"mm 1FF8 -mmio -w 8 -n", "M1FF8/8"},
                            {"mm 80 FF -io", "I80/1=FF"}}) {
    Run(Line);
    EXPECT_EQ(std::exchange(Bridge.Notes, {}), Note) << Line;
  }
  EXPECT_THAT(Run("mm FFF8 -io -w 4"), StartsWith("IO  0x000000000000FFF8 : 0x5A5A5A5A >"));
  EXPECT_THAT(Answer("\n\n"), testing::EndsWith("mm: IO address out of range\n"));
  EXPECT_EQ(Bridge.Notes, "IFFF8/4IFFFC/4");

  Bridge.Answer = EFI_DEVICE_ERROR;
  const std::string Failure = "Unable to access address 0000000102000000: Device Error";
  ExpectFailures({{"mm 2000000 -pci", "Address parameter 0000000002000000 is not a valid PCI/PCIE address."},
                  {"mm 104000000 -pci", "Address parameter 0000000104000000 is not a valid PCI/PCIE address."},
                  {"mm 102000000 -pci", Failure, SHELL_DEVICE_ERROR},
                  {"mm 102000000 1 -pci", Failure, SHELL_DEVICE_ERROR},
                  {"mm 1FF8 -mmio -w 8", "Unable to access address 0000000000001FF8: Device Error", SHELL_DEVICE_ERROR},
                  {"mm 1000 1 -mmio", "Unable to access address 0000000000001000: Device Error", SHELL_DEVICE_ERROR}});

  auto& Ports = LocateProtocol<EFI_CPU_IO2_PROTOCOL>().value()->Io;
  Ports.Read = [](auto*, auto, uint64_t, size_t, void* Buffer) {
    *static_cast<uint8_t*>(Buffer) = 0xC3;
    return EFI_SUCCESS;
  };
  EXPECT_EQ(Run("mm 80 -io -n"), "IO  0x0000000000000080 : 0xC3\n");
}

TEST_F(MachineState, MmAndDmemReachTheHardwareOfADump) {
  Machine().Add<PciMachine>(
      ParsePciDump("0001:80:02.3\n00: 34 12 78 56 00 00 10 00\nff8: 01 02 03 04 05 06 07 08\n").value());
  EXPECT_EQ(RunScript({"mm 180020300 -pci -w 4", "mm 1800203FF8 -pcie -w 8", "mm 180030000 -pci -w 2"}),
            "0x56781234\n0x0807060504030201\n0xFFFF\n");
  Run("mm 180020304 0507 -pci -w 2");
  EXPECT_THAT(Run("pci 80 2 3 -s 1"), HasSubstr("00000000: 34 12 78 56 07 05 10 00-"));
  Run("mm 1800203FFA CAFE -pcie -w 2");
  EXPECT_EQ(Run("mm 1800203FF8 -pcie -w 4 -n"), "PCIE  0x0000001800203FF8 : 0xCAFE0201\n");

  auto Page = Pages::Allocate(2).value();
  Run("mm " + Hex(Page.Address()) + " 6968 -mmio -w 2");
  EXPECT_THAT(Words(Run("dmem " + Hex(Page.Address()) + " 2 -mmio")), testing::EndsWith(": 68 69 *hi*"));

  ExpectFailures(
      {{"mm 80020300 -pci", "Address parameter 0000000080020300 is not a valid PCI/PCIE address."},
       {"mm 180200000 1 -pci", "Unable to access address 0000000180200000: Invalid Parameter", SHELL_DEVICE_ERROR},
       {"mm 180020800 -pci", "Unable to access address 0000000180020800: Invalid Parameter", SHELL_DEVICE_ERROR},
       {"dmem 0 -mmio", "Problem accessing the data using Protocol - PciRootBridgeIo", SHELL_NOT_FOUND},
       {"mm 0 -mmio -n", "Unable to access address 0000000000000000: Unsupported", SHELL_DEVICE_ERROR},
       {"mm 0 1 -mmio", "Unable to access address 0000000000000000: Unsupported", SHELL_DEVICE_ERROR}});
}

TEST_F(MachineState, DmemDumpsMemoryAndMappedIo) {
  auto Page = Pages::Allocate(0x111).value();
  std::ranges::fill(Page.Span(), 'x');
  Page.Span().back() = 'z';
  auto Dump = Lines(Run("mem " + Hex(Page.Address()) + " 111"));
  ASSERT_EQ(Dump.size(), 19u);
  EXPECT_EQ(Dump[0], "Memory Address " + Hex(Page.Address(), 16) + " 111 Bytes");
  EXPECT_EQ(Words(Dump.back()), Hex(Page.Address() + 0x110, 8) + ": 7A *z*");

  ExpectFailures({{"dmem x y", "Invalid argument - 'x'\ndmem: Invalid argument - 'y'"},
                  {"dmem 1000 -mmio", "Protocol - PciRootBridgeIo not found.", SHELL_NOT_FOUND}});
  auto& Bridge = Machine().Add<NotingBridge>();
  EXPECT_EQ(Words(Run("dmem 1000 2 -mmio")), "Memory Mapped IO Address 0000000000001000 2 Bytes 00001000: 5A 5A *ZZ*");
  EXPECT_EQ(Run("dmem 1000 FFFFFFFFFFFFFFFF -mmio"), "");
  EXPECT_EQ(LastError(), SHELL_OUT_OF_RESOURCES);
  Bridge.Answer = EFI_DEVICE_ERROR;
  ExpectFailures({{"dmem 1000 -mmio", "Problem accessing the data using Protocol - PciRootBridgeIo", SHELL_NOT_FOUND}});
}

TEST_F(MachineState, DmemShowsTheSystemTable) {
  char Tables[3];
  StartShell();
  ASSERT_OK(BootServices->InstallConfigurationTable(&SMBIOS3_TABLE_GUID, &Tables[0]));
  ASSERT_OK(BootServices->InstallConfigurationTable(&SMBIOS_TABLE_GUID, &Tables[1]));
  ASSERT_OK(BootServices->InstallConfigurationTable(&EFI_ACPI_20_TABLE_GUID, &Tables[2]));
  auto Dump = Lines(Run("dmem"));
  ASSERT_EQ(Dump.size(), 1 + 32 + 11u);
  EXPECT_THAT(Dump[1], HasSubstr("*IBI SYST"));
  EXPECT_EQ(Dump[33], "Valid EFI Header at Address " + Hex(SystemTable));
  EXPECT_THAT(std::vector(Dump.end() - 6, Dump.end()),
              testing::ElementsAre("Boot Services    " + Hex(BootServices), "SAL System Table 0000000000000000",
                                   "ACPI Table       0000000000000000", "ACPI 2.0 Table   " + Hex(&Tables[2]),
                                   "MPS Table        0000000000000000", "SMBIOS Table     " + Hex(&Tables[1])));
}

}  // namespace
