// The list of extended capabilities, and the registers of each (PCI Express Base 3.1, 7.9 and what follows it).
#include <algorithm>

#include "shell/debug/pci/config_space.h"
#include "shell/debug/set.h"
#include "shell/lib/text/hex_dump.h"

namespace {

constexpr size_t CapabilityIndent = 4;
constexpr size_t TableIndent = 8;

struct REGISTER_ROW {
  const char* Label;  // in a list's entry, a format for the entry's number
  PLACE Place;        // without a size for a heading
};

using RegisterRows = std::initializer_list<REGISTER_ROW>;

// One capability of a function. Whatever would lie beyond the configuration space is left out, and counts as 0.
class Capability {
 public:
  Capability(ByteView Space, size_t Start, size_t LinkWidth) : LinkWidth(LinkWidth), Space(Space), Start(Start) {}

  size_t ValueAt(PLACE Place) const { return Place.In(From(0)).value_or(0); }

  void PrintRegisters(RegisterRows Rows, size_t Offset = 0, size_t Number = 0) const {
    char16_t Buffer[64];
    for (auto [Label, Place] : Rows) {
      auto Value = Place.In(From(Offset));
      if (!Value) continue;
      size_t Digits = AlignUp(std::min(Place.Size * 8, Place.Range.High - Place.Range.Low + 1), 4) / 4;
      PrintFormatted(Place.Size ? "    %-34s%0*lx\r\n" : "  %s\r\n", FormatInto(Buffer, Label, Number), Digits, *Value);
    }
  }

  // Gives the offset behind the list.
  size_t PrintList(RegisterRows Entry, size_t Offset, size_t EntrySize, size_t Count) const {
    for (size_t Index = 0; Index < Count && !From(Offset + Index * EntrySize).empty(); ++Index)
      PrintRegisters(Entry, Offset + Index * EntrySize, Index + 1);
    return Offset + Count * EntrySize;
  }

  // Gives the offset behind the bytes.
  size_t Dump(size_t Indent, size_t Offset, size_t Size) const {
    ByteView Rest = From(Offset);
    PrintHexDump(Indent, Start + Offset, Rest.first(std::min(Size, Rest.size())));
    return Offset + Size;
  }

  const size_t LinkWidth;

 private:
  ByteView From(size_t Offset) const { return Space.subspan(std::min(Start + Offset, Space.size())); }

  ByteView Space;
  size_t Start;
};

// Each Finish function prints what follows the fixed registers, and gives the length of the capability's dump.

template <size_t Length>
size_t FinishAt(const Capability&) {
  return Length;
}

constexpr RegisterRows ErrorReporting = {
    {"Advanced Error Reporting", Nowhere},
    {"UncorrectableErrorStatus", Dword(0x04)},
    {"UncorrectableErrorMask", Dword(0x08)},
    {"UncorrectableErrorSeverity", Dword(0x0C)},
    {"CorrectableErrorStatus", Dword(0x10)},
    {"CorrectableErrorMask", Dword(0x14)},
    {"AdvancedErrorCapAndControl", Dword(0x18)},
    {"HeaderLog1", Dword(0x1C)},
    {"HeaderLog2", Dword(0x20)},
    {"HeaderLog3", Dword(0x24)},
    {"HeaderLog4", Dword(0x28)},
    {"RootErrorCommand", Dword(0x2C)},
    {"RootErrorStatus", Dword(0x30)},
    {"CorrectableErrorSource", Word(0x34)},
    {"UncorrectableErrorSource", Word(0x36)},
    {"TlpPrefixLog1", Dword(0x38)},
    {"TlpPrefixLog2", Dword(0x3C)},
    {"TlpPrefixLog3", Dword(0x40)},
    {"TlpPrefixLog4", Dword(0x44)},
};

constexpr PLACE ExtendedChannelCount = Dword(0x04).Bits(2, 0);

constexpr RegisterRows VirtualChannels = {
    {"Virtual (Multi) Channel Capability", Nowhere},
    {"ExtendedVcCount", ExtendedChannelCount},
    {"PortVcCapability1", Dword(0x04).Bits(31, 3)},
    {"PortVcCapability2", Dword(0x08).Bits(23, 0)},
    {"VcArbitrationTableOffset", Byte(0x0B)},
    {"PortVcControl", Word(0x0C)},
    {"PortVcStatus", Word(0x0E)},
};

size_t FinishVirtualChannels(const Capability& This) {
  static constexpr RegisterRows Channel = {
      {"Virtual Channel Capability Extended Item[%x]", Nowhere},
      {"VcResourceCapability", Dword(0).Bits(23, 0)},
      {"PortArbitrationTableOffset", Byte(3)},
      {"VcResourceControl", Dword(4)},
      {"VcResourceStatus", Word(10)},
  };
  constexpr size_t ChannelSize = 12;
  // The count leaves out the channel that is always there.
  return This.PrintList(Channel, 0x10, ChannelSize, This.ValueAt(ExtendedChannelCount)) + ChannelSize;
}

constexpr RegisterRows SerialNumber = {{"Serial Number", Nowhere}, {"SerialNumber", Qword(0x04)}};

constexpr RegisterRows PowerBudgeting = {
    {"Power Budgeting", Nowhere},
    {"DataSelect", Byte(0x04)},
    {"Data", Dword(0x08)},
    {"PowerBudgetCapability", Byte(0x0C).Bits(0, 0)},
};

constexpr RegisterRows LinkDeclaration = {{"Link Declaration", Nowhere}, {"ElementSelfDescription", Dword(0x04)}};

size_t FinishLinkDeclaration(const Capability& This) {
  return This.PrintList({{"LinkEntry[%x]", Dword(0)}}, 0x0C, sizeof(uint32_t), This.ValueAt(Dword(0x04).Bits(15, 8)));
}

constexpr RegisterRows InternalLink = {
    {"Link Control", Nowhere},
    {"RootComplexLinkCapabilities", Dword(0x04)},
    {"RootComplexLinkControl", Word(0x08)},
    {"RootComplexLinkStatus", Word(0x0A)},
};

constexpr RegisterRows EndpointAssociation = {
    {"Event Collector Endpoint Association", Nowhere},
    {"AssociationBitmap", Dword(0x04)},
};

constexpr RegisterRows RegisterBlock = {
    {"RCRB", Nowhere},
    {"VendorId", Word(0x04)},
    {"DeviceId", Word(0x06)},
    {"RcrbCapabilities", Dword(0x08)},
    {"RcrbControl", Dword(0x0C)},
};

constexpr RegisterRows VendorSpecific = {{"VendorSpecific", Nowhere}, {"VendorSpecificHeader", Dword(0x04)}};

size_t FinishVendorSpecific(const Capability& This) { return This.ValueAt(Dword(0x04).Bits(31, 20)); }

constexpr RegisterRows AccessControl = {{"ACS", Nowhere}, {"AcsCapability", Word(0x04)}, {"AcsControl", Word(0x06)}};

size_t FinishAccessControl(const Capability& This) {
  constexpr PLACE HasEgressControl = Word(0x04).Bits(5, 5);
  constexpr size_t VectorSize = 32;
  return This.PrintList({{"EgressControlVectorByte[%x]", Byte(0)}}, 0x08, 1,
                        This.ValueAt(HasEgressControl) ? VectorSize : 0);
}

constexpr RegisterRows RoutingIds = {{"ARI", Nowhere}, {"AriCapability", Word(0x04)}, {"AriControl", Word(0x06)}};

constexpr RegisterRows Multicast = {
    {"MultiCast Capability", Nowhere},    {"MulticastCapability", Word(0x04)}, {"MulticastControl", Word(0x06)},
    {"McBaseAddress", Qword(0x08)},       {"McReceive", Qword(0x10)},          {"McBlockAll", Qword(0x18)},
    {"McBlockUntranslated", Qword(0x20)}, {"McOverlayBar", Qword(0x28)},
};

size_t FinishResizableBars(const Capability& This) {
  static constexpr RegisterRows Bar = {
      {"Resizeable Bar Capability [%x]", Nowhere},
      {"ResizableBarCapability", Dword(4)},
      {"ResizableBarControl", Word(8)},
  };
  return This.PrintList(Bar, 0, 8, This.ValueAt(Word(0x08).Bits(7, 5)));
}

constexpr RegisterRows PowerAllocation = {
    {"DPA", Nowhere},          {"DpaCapability", Dword(0x04)}, {"DpaLatencyIndicator", Dword(0x08)},
    {"DpaStatus", Word(0x0C)}, {"DpaControl", Word(0x0E)},
};

size_t FinishPowerAllocation(const Capability& This) {
  constexpr size_t ArrayOffset = 0x10;
  size_t LastSubstate = This.ValueAt(Dword(0x04).Bits(3, 0));
  This.PrintList({{"DpaPowerAllocationArray[%x]", Byte(0)}}, ArrayOffset, 1, LastSubstate + 1);
  return ArrayOffset + LastSubstate;
}

constexpr RegisterRows ProcessingHints = {
    {"TPH", Nowhere},
    {"TphRequesterCapability", Dword(0x04)},
    {"TphRequesterControl", Dword(0x08)},
};

size_t FinishProcessingHints(const Capability& This) {
  constexpr PLACE SteeringTagCount = Word(0x06).Bits(10, 0);
  return This.Dump(TableIndent, 0x0C, This.ValueAt(SteeringTagCount) * sizeof(uint16_t));
}

constexpr RegisterRows LatencyTolerance = {
    {"Latency Tolerance Reporting", Nowhere},
    {"MaxSnoopLatency", Word(0x04)},
    {"MaxNoSnoopLatency", Word(0x06)},
};

constexpr RegisterRows Secondary = {
    {"Secondary PCI Express Extended Capability", Nowhere},
    {"LinkControl3", Dword(0x04)},
    {"LaneErrorStatus", Dword(0x08)},
};

size_t FinishSecondary(const Capability& This) {
  return This.Dump(TableIndent, 0x0C, This.LinkWidth * sizeof(uint16_t));
}

struct CAPABILITY_KIND {
  uint16_t Id;
  RegisterRows Registers;
  size_t (*Finish)(const Capability& This);
};

constexpr CAPABILITY_KIND Kinds[] = {
    {0x01, ErrorReporting, FinishAt<0x48>},
    {0x02, VirtualChannels, FinishVirtualChannels},
    {0x03, SerialNumber, FinishAt<0x0C>},
    {0x04, PowerBudgeting, FinishAt<0x10>},
    {0x05, LinkDeclaration, FinishLinkDeclaration},
    {0x06, InternalLink, FinishAt<0x0C>},
    {0x07, EndpointAssociation, FinishAt<0x08>},
    {0x08, VirtualChannels, FinishVirtualChannels},
    {0x0A, RegisterBlock, FinishAt<0x14>},
    {0x0B, VendorSpecific, FinishVendorSpecific},
    {0x0D, AccessControl, FinishAccessControl},
    {0x0E, RoutingIds, FinishAt<0x08>},
    {0x12, Multicast, FinishAt<0x30>},
    {0x15, {}, FinishResizableBars},
    {0x16, PowerAllocation, FinishPowerAllocation},
    {0x17, ProcessingHints, FinishProcessingHints},
    {0x18, LatencyTolerance, FinishAt<0x08>},
    {0x19, Secondary, FinishSecondary},
};

void Explain(const Capability& This, uint16_t Id) {
  auto* Kind = std::ranges::find(Kinds, Id, &CAPABILITY_KIND::Id);
  if (Kind == std::end(Kinds)) {
    PrintHiiMessage(Text::PcieUnknownCapability, Id);
    return;
  }
  This.PrintRegisters(Kind->Registers);
  This.Dump(CapabilityIndent, 0, Kind->Finish(This));
}

}  // namespace

void ExplainExtendedCapabilities(ByteView Space, size_t ExpressCapability, std::optional<uint64_t> OnlyId) {
  constexpr PLACE Id = Word(0), Version = Dword(0).Bits(19, 16), Next = Dword(0).Bits(31, 20);
  constexpr PLACE MaximumLinkWidth = Dword(0x0C).Bits(9, 4);
  constexpr size_t HeaderSize = sizeof(uint32_t);

  size_t LinkWidth = *MaximumLinkWidth.In(Space.subspan(ExpressCapability));
  bool Visited[PciExpressSpaceSize / HeaderSize] = {};
  for (size_t Start = PciSpaceSize; Start >= PciSpaceSize && Start + HeaderSize <= PciExpressSpaceSize;) {
    Capability This{Space, Start, LinkWidth};
    if (std::exchange(Visited[Start / HeaderSize], true) || This.ValueAt(Id) == 0 || This.ValueAt(Version) == 0) return;
    if (!OnlyId || OnlyId == This.ValueAt(Id)) Explain(This, This.ValueAt(Id));
    Start = This.ValueAt(Next);
  }
}
