// The register windows of a flattened device tree, and the launcher's processor I/O, which reaches them.
#include <gmock/gmock.h>

#include "firmware/services/platform/device_tree.h"
#include "platform/base/pages.h"
#include "platform/base/protocol.h"
#include "platform/uefi/cpu_io.h"
#include "tests/fixture/fixture.h"

// Encodes flattened device trees and checks which register windows ReadDeviceRegions finds in
// them. A test chains calls on a FLAT_TREE, often begun by RootWithUart, closes what it opened,
// and takes the bytes from Blob. Damage comes from raw cells and unpaired calls before Blob, or
// from SetField on the finished bytes. The last test publishes a tree as a configuration table and
// reads the test's own memory through the processor I/O protocol. PrintTo stands outside the
// unnamed namespace, so that googletest finds it and shows windows in hexadecimal.
void PrintTo(const DEVICE_REGION& Region, std::ostream* Stream) {
  *Stream << std::hex << "0x" << Region.Start << "+0x" << Region.Size;
}

namespace {

using testing::UnorderedElementsAre;
using CELLS = std::initializer_list<uint32_t>;

// A tree laid out as the Devicetree Specification's chapter 5 has it, written out cell by cell: the header, an empty
// memory reservation block, the strings, and last the structure, so that the structure ends where the bytes do.
class FLAT_TREE {
 public:
  // Also the way to write tokens and lengths that no well-formed tree has.
  FLAT_TREE& Cell(uint32_t Value) {
    Put(Structure, Value);
    return *this;
  }
  FLAT_TREE& Begin(std::string_view Name) {
    // The object of a call is evaluated before its arguments since C++17, so Structure.end() is
    // taken after the token has been appended. Taken earlier, it could point into storage that the
    // vector has given up.
    Cell(1).Structure.insert(Structure.end(), Name.begin(), Name.end());
    // Adding 4 rather than 3 before rounding down leaves room for at least one zero: with the
    // token, a one-letter name makes 5 bytes and grows to 8, and a four-letter name makes 8 and
    // grows to 12.
    Structure.resize((Structure.size() + 4) / 4 * 4);  // the terminator, and zeros up to a cell
    return *this;
  }
  FLAT_TREE& End() { return Cell(2); }
  FLAT_TREE& Nop() { return Cell(4); }
  FLAT_TREE& Property(std::string_view Name, CELLS Value) {
    // The length is in bytes and comes before the name's offset; two cells give a length of 8.
    Cell(3).Cell(Value.size() * 4).Cell(NameOffset(Name));
    for (uint32_t Each : Value) Cell(Each);
    return *this;
  }
  FLAT_TREE& Property(std::string_view Name, std::string_view Text) {
    // The length counts the terminator but not the padding: "okay" is given as 5 bytes and takes
    // up 8.
    Cell(3).Cell(Text.size() + 1).Cell(NameOffset(Name)).Structure.insert(Structure.end(), Text.begin(), Text.end());
    Structure.resize((Structure.size() + 4) / 4 * 4);
    return *this;
  }

  // With the end token.
  std::vector<uint8_t> Blob() const {
    constexpr uint32_t HeaderSize = 40, ReservationsSize = 16;
    const uint32_t StringsAt = HeaderSize + ReservationsSize;
    // Rounded up, since the structure must begin on a cell. The strings of RootWithUart take 15 +
    // 12 + 4 = 31 bytes, so its structure begins at 56 + 32 = 88.
    const uint32_t StructureAt = StringsAt + (Strings.size() + 3) / 4 * 4;
    // The four bytes more are the end token, which is put into the output alone, so that Blob can
    // be const and called again.
    const uint32_t StructureSize = Structure.size() + 4;
    std::vector<uint8_t> Bytes;
    // The ten header fields in their fixed order, 40 bytes in all. The total size is simply where
    // the structure ends, as nothing follows it.
    for (uint32_t Field : {0xD00D'FEEDu, StructureAt + StructureSize, StructureAt, StringsAt, HeaderSize, 17u, 16u, 0u,
                           static_cast<uint32_t>(Strings.size()), StructureSize})
      Put(Bytes, Field);
    // The zeros this adds, from byte 40 to byte 56, are the one all-zero entry that ends the
    // reservation block.
    Bytes.resize(StringsAt);
    Bytes.insert(Bytes.end(), Strings.begin(), Strings.end());
    Bytes.resize(StructureAt);
    Bytes.insert(Bytes.end(), Structure.begin(), Structure.end());
    Put(Bytes, 9);
    return Bytes;
  }

 private:
  // Device trees are big-endian whatever the processor is: 0x11223344 is stored as 11 22 33 44.
  static void Put(std::vector<uint8_t>& Bytes, uint32_t Value) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Bytes.push_back(static_cast<uint8_t>(Value >> Shift));
  }

  // A name used twice is stored once. The search includes the terminator, so "range" is not taken
  // for the start of "ranges"; a name that is the tail of an earlier one may share its bytes,
  // which the format allows.
  uint32_t NameOffset(std::string_view Name) {
    std::string Terminated{Name};
    Terminated += '\0';
    size_t At = Strings.find(Terminated);
    if (At != std::string::npos) return At;
    Strings += Terminated;
    return Strings.size() - Terminated.size();
  }

  std::vector<uint8_t> Structure;
  std::string Strings;
};

// Offsets of header fields.
constexpr size_t TotalSizeField = 4, StructureOffsetField = 8, StringsOffsetField = 12, VersionField = 20,
                 LastCompatibleField = 24, StructureSizeField = 36;

// Overwrites one big-endian header field and adjusts nothing else, which is how a test makes the
// header disagree with the rest. The blob must reach at least four bytes past Field.
void SetField(std::vector<uint8_t>& Blob, size_t Field, uint32_t Value) {
  for (size_t Index = 0; Index < 4; ++Index) Blob[Field + Index] = static_cast<uint8_t>(Value >> (24 - 8 * Index));
}

uint32_t FieldOf(const std::vector<uint8_t>& Blob, size_t Field) {
  return uint32_t{Blob[Field]} << 24 | uint32_t{Blob[Field + 1]} << 16 | uint32_t{Blob[Field + 2]} << 8 |
         Blob[Field + 3];
}

constexpr DEVICE_REGION Uart{0x0900'0000, 0x1000};

// A root of two address and two size cells, and a device in it; left open.
FLAT_TREE RootWithUart() {
  FLAT_TREE Tree;
  Tree.Begin("").Property("#address-cells", {2}).Property("#size-cells", {2});
  // With two cells for each number the first of a pair is the high half, so this reads as address
  // 0x09000000 and size 0x1000.
  Tree.Begin("pl011@9000000").Property("reg", {0, 0x0900'0000, 0, 0x1000}).End();
  return Tree;
}

using DeviceTree = MachineTest;

// A refused tree and a tree without windows both come out as an empty list, so the checks for
// damage begin from a tree known to give a window.
std::vector<DEVICE_REGION> RegionsOf(const std::vector<uint8_t>& Blob) {
  auto Regions = ReadDeviceRegions(Blob);
  return Regions ? std::vector<DEVICE_REGION>(Regions->begin(), Regions->end()) : std::vector<DEVICE_REGION>{};
}

TEST_F(DeviceTree, GivesTheEnabledDevicesWindowsInTheProcessorsSpace) {
  FLAT_TREE Tree = RootWithUart();
  // Memory is no device, so its range is missing from the expected windows.
  Tree.Begin("memory@40000000").Property("device_type", "memory").Property("reg", {0, 0x4000'0000, 0, 0x2000'0000});
  Tree.End();
  Tree.Begin("gpio@9030000").Property("status", "okay").Property("reg", {0, 0x0903'0000, 0, 0x1000}).End();
  Tree.Begin("rtc@9010000").Property("reg", {0, 0x0901'0000, 0, 0x1000}).Property("ranges", CELLS{});
  // The status comes after reg, so a node's windows can't be settled until its properties have
  // been read. The child below is left out with its disabled parent, though it has no status of
  // its own.
  Tree.Property("status", "disabled");
  Tree.Begin("part@9010800").Property("reg", {0, 0x0901'0800, 0x100}).End();
  Tree.End();
  Tree.Begin("bus@c000000").Property("compatible", "simple-bus").Property("#address-cells", {1});
  // Child address 0 lies at 0x0C000000 for 0x02000000 bytes, so the device at 0x100 is expected at
  // 0x0C000100. The one at 0x01FFFFF0 ends 0x10 past that range and is left out.
  Tree.Property("#size-cells", {1}).Property("ranges", {0, 0, 0x0C00'0000, 0x0200'0000});
  Tree.Begin("device@100").Property("reg", {0x100, 0x40}).Property("status", "ok").End();
  Tree.Begin("astride@1fffff0").Property("reg", {0x01FF'FFF0, 0x20}).End();
  Tree.End();
  // Without a ranges property the children's addresses are not the processor's: 0x48 is a number
  // on the i2c bus, and just the controller's own window counts.
  Tree.Begin("i2c@9040000").Property("reg", {0, 0x0904'0000, 0, 0x1000});
  Tree.Property("#address-cells", {1}).Property("#size-cells", {1});
  Tree.Begin("sensor@48").Property("reg", {0x48, 1}).End();
  Tree.End().Nop();
  // Without cell counts of its own, its children have two address cells and one size cell.
  Tree.Begin("intc@8000000").Property("reg", {0, 0x0800'0000, 0, 0x1'0000, 0, 0x0801'0000, 0, 0x1'0000});
  // An empty ranges property, unlike a missing one, means that the children's addresses are the
  // parent's unchanged.
  Tree.Property("ranges", CELLS{});
  Tree.Begin("v2m@8020000").Property("reg", {0, 0x0802'0000, 0x1000}).End();
  Tree.End();
  // With no size cells a reg holds bare numbers, here a processor's, and describes no window.
  Tree.Begin("cpus").Property("#address-cells", {1}).Property("#size-cells", {0});
  Tree.Begin("cpu@0").Property("reg", {0}).End();
  Tree.End();
  Tree.End();

  EXPECT_THAT(RegionsOf(Tree.Blob()),
              UnorderedElementsAre(Uart, DEVICE_REGION{0x0903'0000, 0x1000}, DEVICE_REGION{0x0C00'0100, 0x40},
                                   DEVICE_REGION{0x0904'0000, 0x1000}, DEVICE_REGION{0x0800'0000, 0x1'0000},
                                   DEVICE_REGION{0x0801'0000, 0x1'0000}, DEVICE_REGION{0x0802'0000, 0x1000}));
}

TEST_F(DeviceTree, ADamagedTreeGivesNothingAndIsNotReadPastItsEnd) {
  const auto Whole = RootWithUart().End().Blob();
  ASSERT_THAT(RegionsOf(Whole), UnorderedElementsAre(Uart));

  // Each cut copy has a block of its own, so that a read past its end is a fault. The second has a header that
  // agrees with the cut, so it is the walk through the structure that must stop.
  const uint32_t StructureAt = FieldOf(Whole, StructureOffsetField);
  for (size_t Size = 0; Size < Whole.size(); ++Size) {
    std::vector<uint8_t> Cut{Whole.begin(), Whole.begin() + Size};
    EXPECT_THAT(RegionsOf(Cut), testing::IsEmpty()) << Size;
    // A shorter cut ends before the structure does begin, so there is no structure size to make
    // agree with it. From here on the header is whole and SetField stays within the copy.
    if (Size < StructureAt) continue;
    SetField(Cut, TotalSizeField, Size);
    SetField(Cut, StructureSizeField, Size - StructureAt);
    EXPECT_THAT(RegionsOf(Cut), testing::IsEmpty()) << Size;
  }

  // Each entry spoils one field of a good tree. Version 16 has no structure size field, a last
  // compatible version of 18 shuts out readers of 17, and four bytes more of structure run past
  // the end, since the structure comes last.
  const std::pair<size_t, uint32_t> BadFields[] = {{0, 0xD00D'FEEE},
                                                   {TotalSizeField, Whole.size() + 1},
                                                   {VersionField, 16},
                                                   {LastCompatibleField, 18},
                                                   {StringsOffsetField, Whole.size()},
                                                   {StructureSizeField, FieldOf(Whole, StructureSizeField) + 4}};
  for (auto [Field, Value] : BadFields) {
    auto Blob = Whole;
    SetField(Blob, Field, Value);
    EXPECT_THAT(RegionsOf(Blob), testing::IsEmpty()) << Field;
  }

  // All but the tree with a property outside its root contain the sound Uart node, so a reader
  // that kept the windows found before the damage would fail here. The part of a record is three
  // cells where address and size take four.
  const std::pair<const char*, std::vector<uint8_t>> BadStructures[] = {
      {"an end without a node", RootWithUart().End().End().Blob()},
      {"a second root", RootWithUart().End().Begin("").End().Blob()},
      {"a node left open", RootWithUart().Blob()},
      {"a property outside the root", FLAT_TREE{}.Property("reg", {1}).Begin("").End().Blob()},
      {"an unknown token", RootWithUart().Cell(5).End().Blob()},
      {"a name outside the strings", RootWithUart().Cell(3).Cell(0).Cell(0x1000).End().Blob()},
      {"a value past the structure", RootWithUart().Cell(3).Cell(0x1000).Cell(0).Blob()},
      {"a reg of part of a record", RootWithUart().Begin("x").Property("reg", {0, 1, 0}).End().End().Blob()},
      {"a cell count of two cells", RootWithUart().Property("#size-cells", {0, 1}).End().Blob()},
  };
  for (auto& [Damage, Blob] : BadStructures) EXPECT_THAT(RegionsOf(Blob), testing::IsEmpty()) << Damage;
}

TEST_F(DeviceTree, TheProcessorsIoReachesTheWindowsOfThePublishedTreeWhole) {
  LoadServices();
  auto* Io = LocateProtocol<EFI_CPU_IO2_PROTOCOL>().value();
  // The test's own memory, which the machine's memory map does not list.
  std::vector<uint32_t> Registers{0x1122'3344, 0x5566'7788, 0};
  const uint64_t At = reinterpret_cast<uintptr_t>(Registers.data());
  uint32_t Values[2] = {};
  auto Read = [&](uint64_t Address, size_t Count) {
    return Io->Mem.Read(Io, EfiCpuIoWidthUint32, Address, Count, Values);
  };
  // No tree is published yet, so nothing tells the protocol that this address is a device's.
  EXPECT_EQ(Read(At, 1), EFI_UNSUPPORTED);

  FLAT_TREE Tree;
  Tree.Begin("").Property("#address-cells", {2}).Property("#size-cells", {1});
  // The address goes in as its high and low halves. The size of 8 covers the first two registers
  // and leaves the third just outside.
  Tree.Begin("device").Property("reg", {static_cast<uint32_t>(At >> 32), static_cast<uint32_t>(At), 8}).End().End();
  auto Blob = Tree.Blob();
  auto Page = Pages::Allocate(Blob.size()).value();
  std::ranges::copy(Blob, Page.Span().begin());
  // The table holds a pointer to the page and no copy, so Page has to live until the entry is
  // taken out at the end of the test.
  ASSERT_OK(BootServices->InstallConfigurationTable(&EFI_DTB_TABLE_GUID, Page.Span().data()));
  EXPECT_OK(Read(At, 2));
  EXPECT_THAT(Values, testing::ElementsAre(0x1122'3344u, 0x5566'7788u));
  // This read begins inside the window but covers bytes 4 to 12 of a window of 8, and is refused
  // as a whole.
  EXPECT_EQ(Read(At + 4, 2), EFI_UNSUPPORTED);
  EXPECT_EQ(Read(At + 8, 1), EFI_UNSUPPORTED);

  SetField(Blob, VersionField, 16);
  // Written over the published bytes without a new installation, so the refusal shows that the
  // tree is read anew and not remembered from the reads before.
  std::ranges::copy(Blob, Page.Span().begin());
  EXPECT_EQ(Read(At, 1), EFI_UNSUPPORTED);
  // A null table removes the entry, which must happen before Page is freed.
  ASSERT_OK(BootServices->InstallConfigurationTable(&EFI_DTB_TABLE_GUID, nullptr));
}

}  // namespace
