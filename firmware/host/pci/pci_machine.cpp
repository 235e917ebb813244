// The protocols of root bridges and functions, and the tree in which they hang.
#include "firmware/host/pci/pci_machine.h"

#include <algorithm>

#include "firmware/host/device_handle.h"
#include "platform/uefi/cpu_io.h"
#include "platform/uefi/pci_io.h"
#include "platform/uefi/pci_root_bridge.h"

namespace {

// Builds a device tree from a dump and answers configuration accesses from its bytes. The
// constructor walks the functions in order, finds for each new bus the bridge that leads to it or
// makes a root bridge, and publishes the functions of that bus under this parent. Both protocols
// end in Transfer on the same bytes in Spaces, so a write through one is read through the other.
// Memory and port accesses go to the processor's protocol instead.
constexpr uint16_t PciRootProduct = 0x0A03;
constexpr size_t HeaderTypeOffset = 0x0E;
constexpr size_t SecondaryBusOffset = 0x19;
constexpr uint8_t MultiFunctionBit = 0x80;
constexpr uint8_t LastDevice = 0x1F;
constexpr uint8_t LastFunction = 7;

enum DIRECTION : bool { Reading, Writing };

// An empty space is that of a function which is not there.
Result<> Transfer(DIRECTION Direction, ByteSpan Space, uint32_t Width, size_t Offset, size_t Count, void* Buffer) {
  // Widths above Uint64 are the FIFO and fill kinds, which are refused.
  if (Width > EfiPciWidthUint64 || !Buffer) return EFI_INVALID_PARAMETER;
  // Offset must be a multiple of the item size. Count is compared in items, so the later shift
  // cannot overflow: with Width 2 at offset 0xFF8, 8 >> 2 allows two items.
  if (Offset % (1 << Width) != 0 || Offset >= PciExpressSpaceSize || Count > (PciExpressSpaceSize - Offset) >> Width)
    return EFI_UNSUPPORTED;
  ByteSpan Data = WritableBytesAt(Buffer, Count << Width);
  ByteSpan Present = Space.subspan(std::min(Offset, Space.size()));
  if (Direction == Writing) {
    // What does not fit into the space is dropped, and the write still succeeds.
    CopyBytes(Present, Data);
  } else {
    // Two 32-bit items read at 0xFC from a space of 256 bytes give four stored bytes and then four
    // of 0xFF.
    std::ranges::fill(Data.subspan(CopyBytes(Data, Present)), 0xFF);
  }
  return {};
}

// Memory and ports behind a bridge are the processor's.
template <EFI_CPU_IO_PROTOCOL_ACCESS EFI_CPU_IO2_PROTOCOL::* Kind, DIRECTION Direction>
EFI_STATUS PassToProcessor(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width,
                           uint64_t Address, size_t Count, void* Buffer) {
  auto* Processor = OrEmpty(LocateProtocol<EFI_CPU_IO2_PROTOCOL>());
  if (!Processor) return EFI_UNSUPPORTED;
  auto Member = Direction == Writing ? (Processor->*Kind).Write : (Processor->*Kind).Read;
  return Member(Processor, static_cast<EFI_CPU_IO_PROTOCOL_WIDTH>(Width), Address, Count, Buffer);
}

DevicePath ChildPath(DevicePathView Parent, const auto& Node) {
  auto Path = DevicePath::From(Parent);
  if (!Path || !Path->AppendNode(Node)) Host::Violation("No memory for a device");
  return OrEmpty(std::move(Path));
}

}  // namespace

class PciMachine::RootBridge : public EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
 public:
  RootBridge(PCI_DUMP& Spaces, PCI_LOCATION First, uint32_t Unit)
      : EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL{.Mem = ProcessorAccess<&EFI_CPU_IO2_PROTOCOL::Mem>,
                                        .Io = ProcessorAccess<&EFI_CPU_IO2_PROTOCOL::Io>,
                                        .Pci = {Thunk<&RootBridge::Access<Reading>>,
                                                Thunk<&RootBridge::Access<Writing>>},
                                        .GetAttributes = Thunk<&RootBridge::GetAttributes>,
                                        .Configuration = Thunk<&RootBridge::Configuration>,
                                        .SegmentNumber = First.Segment},
        Spaces(Spaces),
        Resources{{.ResType = ACPI_ADDRESS_SPACE_TYPE_BUS, .AddrRangeMin = First.Bus}},
        Published(ChildPath({}, ACPI_HID_DEVICE_PATH{.HID = EisaPnpId(PciRootProduct), .UID = Unit})) {
    Published.Publish<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(this);
  }

  // Needed at least once, as the constructor sets only the first bus. From bus 0, a call with 1
  // gives AddrLen 1 - 0 + 1 = 2. Later calls must bring higher buses, or the range shrinks.
  void ExtendTo(uint8_t Bus) {
    Resources.Buses.AddrRangeMax = Bus;
    Resources.Buses.AddrLen = Bus - Resources.Buses.AddrRangeMin + 1;
  }

  EFI_HANDLE Handle() const { return Published.Get(); }

 private:
  template <auto Kind>
  static constexpr ACCESS ProcessorAccess{PassToProcessor<Kind, Reading>, PassToProcessor<Kind, Writing>};

  template <DIRECTION Direction>
  Result<> Access(uint32_t Width, uint64_t Address, size_t Count, void* Buffer) {
    auto At = std::bit_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_PCI_ADDRESS>(Address);
    if (At.Bus < Resources.Buses.AddrRangeMin || At.Bus > Resources.Buses.AddrRangeMax) return EFI_INVALID_PARAMETER;
    if (At.Device > LastDevice || At.Function > LastFunction) return EFI_INVALID_PARAMETER;
    // A missing function is no error: its empty space reads as ones, which is how a bus scan sees
    // that nothing is there.
    auto Found = Spaces.find({SegmentNumber, At.Bus, At.Device, At.Function});
    // The 8-bit register counts only while the extended one is zero.
    return Transfer(Direction, Found == Spaces.end() ? ByteSpan{} : Found->second, Width,
                    At.ExtendedRegister ? At.ExtendedRegister : At.Register, Count, Buffer);
  }

  Result<> GetAttributes(uint64_t* Supports, uint64_t* Attributes) {
    if (!Supports && !Attributes) return EFI_INVALID_PARAMETER;
    if (Supports) *Supports = 0;
    if (Attributes) *Attributes = 0;
    return {};
  }

  Result<> Configuration(void** List) {
    *List = &Resources;
    return {};
  }

  PCI_DUMP& Spaces;
  // Configuration hands out a pointer to this, not a copy. The end tag must follow the descriptor
  // directly, as callers walk the list byte by byte.
  struct {
    EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR Buses;
    uint8_t End[2] = {ACPI_END_TAG_DESCRIPTOR, 0};
  } Resources;
  DeviceHandle Published;
};

class PciMachine::Function : public EFI_PCI_IO_PROTOCOL {
 public:
  Function(PCI_LOCATION Location, ByteSpan Space, EFI_HANDLE Parent)
      : EFI_PCI_IO_PROTOCOL{.Pci = {Thunk<&Function::Access<Reading>>, Thunk<&Function::Access<Writing>>},
                            .GetLocation = Thunk<&Function::GetLocation>},
        Location(Location),
        Space(Space),
        Published(ChildPath(OrEmpty(DevicePathOf(Parent)),
                            PCI_DEVICE_PATH{.Function = Location.Function, .Device = Location.Device})) {
    Published.Publish<EFI_PCI_IO_PROTOCOL>(this);
  }

  // Whether this is a bridge, and the other function is on the bus behind it.
  bool LeadsTo(PCI_LOCATION Other) const {
    // The top bit says only that the device has several functions; header type 0 without it is no
    // bridge.
    bool IsBridge = (Space[HeaderTypeOffset] & ~MultiFunctionBit) != 0;
    // A bridge that was never set up names bus 0 as its secondary; the test for a higher bus keeps
    // it from leading to its own bus.
    return IsBridge && Other.Segment == Location.Segment && Other.Bus > Location.Bus &&
           Other.Bus == Space[SecondaryBusOffset];
  }

  EFI_HANDLE Handle() const { return Published.Get(); }

 private:
  template <DIRECTION Direction>
  Result<> Access(uint32_t Width, uint32_t Offset, size_t Count, void* Buffer) {
    return Transfer(Direction, Space, Width, Offset, Count, Buffer);
  }

  Result<> GetLocation(size_t* Segment, size_t* Bus, size_t* Device, size_t* Number) {
    if (!Segment || !Bus || !Device || !Number) return EFI_INVALID_PARAMETER;
    *Segment = Location.Segment;
    *Bus = Location.Bus;
    *Device = Location.Device;
    *Number = Location.Function;
    return {};
  }

  PCI_LOCATION Location;
  // A view into Spaces, whose vectors must therefore keep their size.
  ByteSpan Space;
  DeviceHandle Published;
};

// The functions come in the order of their buses, so a bridge is there before what lies behind it.
PciMachine::PciMachine(PCI_DUMP Dump) : Spaces(std::move(Dump)) {
  const PCI_LOCATION* Previous = nullptr;
  EFI_HANDLE Parent = nullptr;
  for (auto& [Location, Space] : Spaces) {
    if (!Previous || Previous->Segment != Location.Segment || Previous->Bus != Location.Bus) {
      auto Bridge = std::ranges::find_if(Functions, [&](const auto& Known) { return Known->LeadsTo(Location); });
      bool IsRoot = Bridge == Functions.end();
      // Units count from 0, as the size is read before the new bridge is added.
      if (IsRoot) RootBridges.push_back(std::make_unique<RootBridge>(Spaces, Location, RootBridges.size()));
      Parent = IsRoot ? RootBridges.back()->Handle() : (*Bridge)->Handle();
      // A bus behind a bridge widens the latest root bridge: with buses 0, 1 behind a bridge and
      // 0x80 without one, the first covers 0 to 1 and the second starts at 0x80.
      RootBridges.back()->ExtendTo(Location.Bus);
    }
    Functions.push_back(std::make_unique<Function>(Location, Space, Parent));
    Previous = &Location;
  }
}

// Members go in reverse order: functions before root bridges, and the bytes they refer to last.
PciMachine::~PciMachine() = default;
