#include "firmware/services/platform/device_tree.h"

#include "platform/base/firmware.h"

namespace {

using CELL = BigEndian<uint32_t>;

// Devicetree Specification 0.4, 5.2.
struct FDT_HEADER {
  CELL Magic;
  CELL TotalSize;
  CELL StructureOffset;
  CELL StringsOffset;
  CELL ReservationsOffset;
  CELL Version;
  CELL LastCompatibleVersion;
  CELL BootProcessor;
  CELL StringsSize;
  CELL StructureSize;
};
static_assert(sizeof(FDT_HEADER) == 40);
constexpr uint32_t Magic = 0xD00D'FEED;
constexpr uint32_t UnderstoodVersion = 17;  // the first to give the structure block's size

// 5.4.1.
enum TOKEN : uint32_t { BeginNode = 1, EndNode = 2, Property = 3, Nop = 4, End = 9 };

// What a node says of itself, and of the addresses of its children (2.3.5's defaults).
struct NODE {
  uint32_t AddressCells = 2;
  uint32_t SizeCells = 1;
  std::optional<ByteView> Ranges;  // without, the children's addresses are not their parent's (2.3.8)
  ByteView Reg;
  bool Enabled = true;
  bool IsMemory = false;
};

// An address of more cells (a PCI bus's three) is not in the processor's space, and a size of none says nothing.
constexpr bool IsNumber(uint32_t Cells) { return Cells == 1 || Cells == 2; }

// From a property whose records were found whole.
uint64_t ReadNumber(ByteReader& Reader, uint32_t Cells) {
  uint64_t Number = 0;
  for (; Cells > 0; --Cells) Number = Number << 32 | Reader.Read<CELL>().value_or(0);
  return Number;
}

// A region that is empty or runs past the top of the space is none.
std::optional<DEVICE_REGION> RegionAt(uint64_t Start, uint64_t Size) {
  if (Size == 0 || Size - 1 > UINT64_MAX - Start) return std::nullopt;
  return DEVICE_REGION{Start, Size};
}

// The records of a property that are Cells each; none fits in part.
Result<ByteReader> Records(ByteView Value, uint32_t Cells) {
  if (Value.size() % (Cells * sizeof(CELL)) != 0) return EFI_VOLUME_CORRUPTED;
  return ByteReader{Value};
}

// From a bus's children's space into that of the node above it, through one of its ranges (2.3.8).
Result<std::optional<DEVICE_REGION>> ThroughBus(const NODE& Bus, const NODE& Above, DEVICE_REGION Region) {
  if (!Bus.Enabled || !Bus.Ranges) return std::nullopt;
  if (Bus.Ranges->empty()) return Region;
  if (!IsNumber(Bus.AddressCells) || !IsNumber(Above.AddressCells) || !IsNumber(Bus.SizeCells)) return std::nullopt;
  for (auto Reader = TRY(Records(*Bus.Ranges, Bus.AddressCells + Above.AddressCells + Bus.SizeCells));
       !Reader.AtEnd();) {
    uint64_t Child = ReadNumber(Reader, Bus.AddressCells);
    uint64_t Parent = ReadNumber(Reader, Above.AddressCells);
    uint64_t Size = ReadNumber(Reader, Bus.SizeCells);
    if (!DEVICE_REGION{Child, Size}.Holds(Region.Start, Region.Size)) continue;
    uint64_t Offset = Region.Start - Child;
    return Offset > UINT64_MAX - Parent ? std::nullopt : RegionAt(Parent + Offset, Region.Size);
  }
  return std::nullopt;
}

// Path runs from the root to the node, whose regions are in the processor's space only where each bus between maps
// them there.
Result<> AddRegions(std::span<const NODE> Path, Vector<DEVICE_REGION>& Regions) {
  const NODE& Node = Path.back();
  if (Path.size() < 2 || !Node.Enabled || Node.IsMemory) return {};
  const NODE& Parent = Path[Path.size() - 2];
  if (!IsNumber(Parent.AddressCells) || !IsNumber(Parent.SizeCells)) return {};
  for (auto Reader = TRY(Records(Node.Reg, Parent.AddressCells + Parent.SizeCells)); !Reader.AtEnd();) {
    uint64_t Start = ReadNumber(Reader, Parent.AddressCells);
    auto Region = RegionAt(Start, ReadNumber(Reader, Parent.SizeCells));
    for (size_t Bus = Path.size() - 2; Region && Bus > 0; --Bus)
      Region = TRY(ThroughBus(Path[Bus], Path[Bus - 1], *Region));
    if (Region) TRY(Regions.Append(*Region));
  }
  return {};
}

Result<uint32_t> ReadCellCount(ByteView Value) {
  if (Value.size() != sizeof(CELL)) return EFI_VOLUME_CORRUPTED;
  return ReadAt<CELL>(Value);
}

AsciiView TextOf(ByteView Value) { return TextInField({reinterpret_cast<const char*>(Value.data()), Value.size()}); }

Result<> NoteProperty(NODE& Node, AsciiView Name, ByteView Value) {
  if (Name == "#address-cells") Node.AddressCells = TRY(ReadCellCount(Value));
  if (Name == "#size-cells") Node.SizeCells = TRY(ReadCellCount(Value));
  if (Name == "reg") Node.Reg = Value;
  if (Name == "ranges") Node.Ranges = Value;
  if (Name == "status") Node.Enabled = TextOf(Value) == "okay" || TextOf(Value) == "ok";
  if (Name == "device_type") Node.IsMemory = TextOf(Value) == "memory";
  return {};
}

// Each token and what follows it begins on a cell's boundary.
Result<> SkipPadding(ByteReader& Reader) {
  return Reader.Skip(AlignUp(Reader.Offset(), sizeof(CELL)) - Reader.Offset());
}

// 5.4: one root node, its properties before its children, then the end.
Result<Vector<DEVICE_REGION>> WalkStructure(ByteView Structure, ByteView Strings) {
  Vector<NODE> Path;
  Vector<DEVICE_REGION> Regions;
  bool RootEnded = false;
  for (ByteReader Reader{Structure};;) {
    switch (TRY(Reader.Read<CELL>())) {
      case BeginNode:
        if (RootEnded) return EFI_VOLUME_CORRUPTED;
        TRY(Reader.ReadAsciiText());
        TRY(SkipPadding(Reader));
        TRY(Path.Append(NODE{}));
        break;
      case Property: {
        uint32_t Length = TRY(Reader.Read<CELL>());
        uint32_t NameOffset = TRY(Reader.Read<CELL>());
        ByteView Value = TRY(Reader.Take(Length));
        TRY(SkipPadding(Reader));
        ByteReader Names{Strings};
        TRY(Names.Skip(NameOffset));
        if (Path.empty()) return EFI_VOLUME_CORRUPTED;
        TRY(NoteProperty(Path.back(), TRY(Names.ReadAsciiText()), Value));
        break;
      }
      case EndNode:
        if (Path.empty()) return EFI_VOLUME_CORRUPTED;
        TRY(AddRegions(Path, Regions));
        Path.TakeLast();
        RootEnded = Path.empty();
        break;
      case Nop: break;
      case End:
        if (!RootEnded) return EFI_VOLUME_CORRUPTED;
        return Regions;
      default: return EFI_VOLUME_CORRUPTED;
    }
  }
}

}  // namespace

ByteView PublishedDeviceTree() {
  auto* Tree = FindConfigurationTable(EFI_DTB_TABLE_GUID);
  if (!Tree) return {};
  auto Header = *ReadAt<FDT_HEADER>(BytesAt(Tree, sizeof(FDT_HEADER)));
  return Header.Magic == Magic ? BytesAt(Tree, Header.TotalSize) : ByteView{};
}

Result<Vector<DEVICE_REGION>> ReadDeviceRegions(ByteView Tree) {
  auto Header = TRY(ReadAt<FDT_HEADER>(Tree));
  if (Header.Magic != Magic || Header.TotalSize > Tree.size() || Header.Version < UnderstoodVersion ||
      Header.LastCompatibleVersion > UnderstoodVersion)
    return EFI_VOLUME_CORRUPTED;
  Tree = Tree.first(Header.TotalSize);
  return WalkStructure(TRY(SliceAt(Tree, Header.StructureOffset, Header.StructureSize)),
                       TRY(SliceAt(Tree, Header.StringsOffset, Header.StringsSize)));
}
