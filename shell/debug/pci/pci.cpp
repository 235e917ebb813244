// pci: lists the PCI functions behind the root bridges, or shows the configuration space of one.
#include <algorithm>

#include "platform/base/protocol.h"
#include "shell/debug/arguments.h"
#include "shell/debug/pci/class_names.h"
#include "shell/debug/pci/config_space.h"
#include "shell/debug/set.h"
#include "shell/lib/devices/root_bridge.h"
#include "shell/lib/text/hex_dump.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-ec", OPTION_VALUE}, {u"-s", OPTION_VALUE}, {u"-i"}};

constexpr uint8_t LastBus = 0xFF;
constexpr uint8_t LastDevice = 0x1F;
constexpr uint8_t LastFunction = 7;
constexpr uint16_t NoVendor = 0xFFFF;
constexpr size_t DumpIndent = 2;

struct PCI_FUNCTION {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* Bridge;
  uint8_t Bus;
  uint8_t Device;
  uint8_t Function;

  Result<> Read(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width, uint32_t Register, ByteSpan Buffer) const {
    return Bridge->Pci.Read(Bridge, Width, PciAddress(Bus, Device, Function, Register), Buffer.size() >> Width,
                            Buffer.data());
  }

  // None where no function answers.
  std::optional<PCI_COMMON_HEADER> ReadHeader() const {
    PCI_COMMON_HEADER Header{};
    if (!Read(EfiPciWidthUint16, 0, WritableBytesOf(Header.VendorId)) || Header.VendorId == NoVendor ||
        !Read(EfiPciWidthUint32, 0, WritableBytesOf(Header)))
      return std::nullopt;
    return Header;
  }
};

class FunctionList {
 public:
  Result<> AddRootBridge(EFI_HANDLE Handle) {
    auto Bridge = GetRootBridgeConfiguration(Handle);
    if (!Bridge) return Fail(SHELL_NOT_FOUND, Text::PciBadRootBridge);
    if (!Bridge->Resources) return AddBuses(Bridge->Io, 0, LastBus);
    for (const auto& Range : *Bridge->Resources)
      if (Range.ResType == ACPI_ADDRESS_SPACE_TYPE_BUS)
        TRY(AddBuses(Bridge->Io, Range.AddrRangeMin, Range.AddrRangeMax));
    return {};
  }

 private:
  Result<> AddBuses(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* Bridge, uint16_t First, uint16_t Last) {
    for (uint16_t Bus = First; Bus <= Last && Bus <= LastBus; ++Bus)
      for (uint8_t Device = 0; Device <= LastDevice; ++Device)
        TRY(AddDevice({Bridge, static_cast<uint8_t>(Bus), Device, 0}));
    return {};
  }

  Result<> AddDevice(PCI_FUNCTION At) {
    for (; At.Function <= LastFunction; ++At.Function) {
      if (IsExecutionBreakRequested()) return EFI_ABORTED;
      auto Header = At.ReadHeader();
      if (Header) AddFunction(At, *Header);
      if (At.Function == 0 && !(Header && Header->IsMultiFunction())) break;
    }
    return {};
  }

  void AddFunction(const PCI_FUNCTION& At, const PCI_COMMON_HEADER& Header) {
    if (!std::exchange(HasHeading, true)) PrintHiiMessage(Text::PciListHeading);
    auto Names = LookUpPciClassNames(Header.ClassCode);
    PrintHiiMessage(Text::PciListEntry, At.Bridge->SegmentNumber, At.Bus, At.Device, At.Function, Names.BaseClass,
                    Names.SubClass, Header.VendorId, Header.DeviceId, static_cast<uint8_t>(Header.ClassCode));
  }

  bool HasHeading = false;
};

Result<uint64_t> ParseHexadecimal(StringView Word, uint64_t Highest = UINT64_MAX) {
  if (!ConvertHexNumber(Word)) return Refuse(Text::PciNotHexadecimal, Word);
  return ParseHexOperand(Word, 0, Highest);
}

Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> FindRootBridge(std::span<const EFI_HANDLE> Handles, uint64_t Segment,
                                                        uint8_t Bus) {
  for (EFI_HANDLE Handle : Handles) {
    auto Bridge = GetRootBridgeConfiguration(Handle);
    if (!Bridge) break;
    if (Bridge->Io->SegmentNumber == Segment && (!Bridge->Resources || Bridge->Holds(ACPI_ADDRESS_SPACE_TYPE_BUS, Bus)))
      return Bridge->Io;
  }
  return Fail(SHELL_NOT_FOUND, Text::PciNoSuchBus, Segment, Bus);
}

Result<> ShowFunction(const PCI_FUNCTION& At, bool Interpret, std::optional<uint64_t> OnlyId) {
  alignas(uint32_t) uint8_t Space[PciExpressSpaceSize];
  ByteSpan Plain = ByteSpan{Space}.first(PciSpaceSize);
  ByteSpan Extended = ByteSpan{Space}.subspan(PciSpaceSize);
  if (!At.Read(EfiPciWidthUint8, 0, Plain)) return Fail(SHELL_ACCESS_DENIED, Text::PciCannotRead);

  uint32_t Segment = At.Bridge->SegmentNumber;
  PrintHiiMessage(Text::PciDumpHeading, Segment, At.Bus, At.Device, At.Function, Segment, At.Bus, At.Device,
                  At.Function);
  PrintHexDump(DumpIndent, 0, Plain.first(PciHeaderSize));
  PrintFormatted("\r\n");
  PrintHexDump(DumpIndent, PciHeaderSize, Plain.subspan(PciHeaderSize));

  auto Express = FindPciExpressCapability(Plain);
  if (Express && !At.Read(EfiPciWidthUint32, PciSpaceSize, Extended)) Express.reset();
  if (Express && !IsExecutionBreakRequested()) {
    PrintHiiMessage(Text::PciExtendedDumpHeading);
    PrintHexDump(DumpIndent, PciSpaceSize, Extended);
  }

  if (!Interpret) return {};
  ExplainCommonHeader(*ReadAt<PCI_COMMON_HEADER>(Plain));
  if (Express && !IsExecutionBreakRequested()) ExplainPciExpressCapability(Space, *Express);
  if (Express && !IsExecutionBreakRequested()) ExplainExtendedCapabilities(Space, *Express, OnlyId);
  return {};
}

Result<> ShowNamedFunction(std::span<const EFI_HANDLE> Handles, const ParameterPackage& Arguments) {
  auto Operands = Arguments.Operands();
  uint64_t Segment = TRY(ParseHexadecimal(Arguments.GetOptionValue(u"-s").value_or(u"0")));
  uint8_t Bus = TRY(ParseHexadecimal(Operands[0], LastBus));
  uint8_t Device = TRY(ParseHexadecimal(Operands[1], LastDevice));
  uint8_t Function = Operands.size() > 2 ? TRY(ParseHexadecimal(Operands[2], LastFunction)) : 0;
  std::optional<uint64_t> OnlyId;
  if (auto Id = Arguments.GetOptionValue(u"-ec")) OnlyId = TRY(ParseHexadecimal(*Id));
  return ShowFunction({TRY(FindRootBridge(Handles, Segment, Bus)), Bus, Device, Function},
                      Arguments.IsOptionPresent(u"-i"), OnlyId);
}

Result<SHELL_STATUS> CommandPci(const ParameterPackage& Arguments) {
  if (Arguments.Operands().size() == 1) return Refuse(Text::TooFewArguments);
  for (StringView Option : {u"-ec", u"-s"}) TRY(ValueOfOption(Arguments, Option));

  auto Handles = HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL::Guid);
  if (Handles.Status() == EFI_OUT_OF_RESOURCES) return Fail(SHELL_OUT_OF_RESOURCES, Text::AllocationFailed);
  if (!Handles || Handles->empty()) return Fail(SHELL_NOT_FOUND, Text::NoRootBridge);

  if (Arguments.Operands().empty()) {
    FunctionList List;
    for (EFI_HANDLE Handle : *Handles) TRY(List.AddRootBridge(Handle));
  } else {
    TRY(ShowNamedFunction(*Handles, Arguments));
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND PciCommand{
    .Name = u"pci",
    .Handler = CommandPci,
    .Manual = Text::PciManual,
    .Options = Options,
    .MaxOperands = 3,
};
