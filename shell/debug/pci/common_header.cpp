// The header that every function has, and the list of capabilities that it leads to.
#include <algorithm>

#include "shell/debug/pci/class_names.h"
#include "shell/debug/pci/config_space.h"
#include "shell/debug/set.h"

namespace {

constexpr BIT_RANGE HasCapabilities{4};
constexpr BIT_RANGE DevselTiming{10, 9};

struct HEADER_LAYOUT {
  const char* Name;
  uint8_t CapabilityPointer;  // its offset; 0 for none
};

constexpr HEADER_LAYOUT HeaderLayouts[] = {
    {"PCI device", 0x34}, {"P2P bridge", 0x34}, {"CardBus bridge", 0x14}, {"Reserved", 0}};

struct FLAG_ROW {
  BIT_RANGE Bits;
  const char* Label;
};

constexpr FLAG_ROW CommandFlags[] = {
    {{0}, "(00)I/O space access enabled:"},    {{1}, "(01)Memory space access enabled:"},
    {{2}, "(02)Bus master enabled:"},          {{3}, "(03)Special cycles enabled:"},
    {{4}, "(04)Memory write and invalidate:"}, {{5}, "(05)VGA palette snoop enabled:"},
    {{6}, "(06)Parity error response:"},       {{7}, "(07)Do address/data stepping:"},
    {{8}, "(08)SERR# driver enabled:"},        {{9}, "(09)Fast back-to-back transact...:"},
};

constexpr FLAG_ROW StatusFlags[] = {
    {HasCapabilities, "(04)New Capabilities linked list:"},
    {{5}, "(05)66MHz Capable:"},
    {{7}, "(07)Fast Back-to-Back Capable:"},
    {{8}, "(08)Master Data Parity Error:"},
    {DevselTiming, "(09)DEVSEL timing:"},
    {{11}, "(11)Signaled Target Abort:"},
    {{12}, "(12)Received Target Abort:"},
    {{13}, "(13)Received Master Abort:"},
    {{14}, "(14)Signaled System Error:"},
    {{15}, "(15)Detected Parity Error:"},
};

constexpr const char* DevselTimings[] = {"Fast", "Medium", "Slow", "Reserved"};

const HEADER_LAYOUT& LayoutOf(const PCI_COMMON_HEADER& Header) {
  return HeaderLayouts[std::min(Header.Layout(), std::size(HeaderLayouts) - 1)];
}

// Two to a line.
void PrintFlags(std::span<const FLAG_ROW> Rows, uint16_t Register) {
  bool EndsLine = false;
  for (auto [Bits, Label] : Rows) {
    if (Bits.Low == Bits.High) {
      PrintFormatted("  %-36a%E%d%N", Label, Bits.Of(Register));
    } else {
      PrintFormatted("  %-29a%E%8a%N", Label, DevselTimings[Bits.Of(Register)]);
    }
    if (std::exchange(EndsLine, !EndsLine)) PrintFormatted("\r\n");
  }
}

}  // namespace

std::optional<size_t> FindPciExpressCapability(ByteView Space) {
  constexpr uint8_t PciExpressId = 0x10;
  constexpr size_t Alignment = 4;
  constexpr size_t MostCapabilities = (PciSpaceSize - PciHeaderSize) / Alignment;

  auto Header = *ReadAt<PCI_COMMON_HEADER>(Space);
  size_t Pointer = LayoutOf(Header).CapabilityPointer;
  if (!HasCapabilities.Of(Header.Status) || Pointer == 0) return std::nullopt;
  for (size_t Visited = 0; Visited < MostCapabilities; ++Visited) {
    size_t Capability = Space[Pointer];
    if (Capability < PciHeaderSize || Capability % Alignment != 0) break;
    if (Space[Capability] == PciExpressId) return Capability;
    Pointer = Capability + 1;
  }
  return std::nullopt;
}

void ExplainCommonHeader(const PCI_COMMON_HEADER& Header) {
  using HEADER = PCI_COMMON_HEADER;
  constexpr size_t RevisionOffset = 0x08;
  constexpr BIT_RANGE HasSelfTest{7}, SelfTestResult{3, 0};

  PrintHiiMessage(Text::PciIds, offsetof(HEADER, VendorId), Header.VendorId, offsetof(HEADER, DeviceId),
                  Header.DeviceId);
  PrintHiiMessage(Text::PciCommandRegister, offsetof(HEADER, Command), Header.Command);
  PrintFlags(CommandFlags, Header.Command);
  PrintHiiMessage(Text::PciStatusRegister, offsetof(HEADER, Status), Header.Status);
  PrintFlags(StatusFlags, Header.Status);
  PrintHiiMessage(Text::PciRevision, RevisionOffset, uint32_t{Header.RevisionId}, offsetof(HEADER, Bist));
  PrintHiiMessage(HasSelfTest.Of(Header.Bist) ? Text::PciSelfTest : Text::PciNoSelfTest,
                  SelfTestResult.Of(Header.Bist));
  PrintHiiMessage(Text::PciTiming, offsetof(HEADER, CacheLineSize), Header.CacheLineSize,
                  offsetof(HEADER, LatencyTimer), Header.LatencyTimer);
  PrintHiiMessage(Text::PciHeaderType, offsetof(HEADER, HeaderType), Header.HeaderType,
                  Header.IsMultiFunction() ? "Multi-function, " : "Single function, ", LayoutOf(Header).Name);
  auto [BaseClass, SubClass, Interface] = LookUpPciClassNames(Header.ClassCode);
  PrintHiiMessage(Text::PciClass, BaseClass, SubClass, Interface);
}
