// Chooses between a root bridge, the processor's I/O protocol and a plain load or store.
#include "shell/debug/memory/access.h"

#include "platform/base/protocol.h"
#include "shell/lib/devices/root_bridge.h"

namespace {

using enum ACCESS_KIND;
using enum ACCESS_DIRECTION;

struct CONFIGURATION_ADDRESS {
  uint16_t Segment;
  uint8_t Bus;
  uint8_t Device;
  uint8_t Function;
  uint32_t Register;
};

CONFIGURATION_ADDRESS SplitAddress(ACCESS_KIND Kind, uint64_t Address) {
  const int RegisterBits = Kind == PciExpress ? 12 : 8;
  const uint64_t Location = Address >> RegisterBits;
  return {.Segment = static_cast<uint16_t>(Location >> 24),
          .Bus = static_cast<uint8_t>(Location >> 16),
          .Device = static_cast<uint8_t>(Location >> 8),
          .Function = static_cast<uint8_t>(Location),
          .Register = static_cast<uint32_t>(Address - (Location << RegisterBits))};
}

bool LeadsTo(const ROOT_BRIDGE& Bridge, ACCESS_KIND Kind, uint64_t Address) {
  if (!IsConfigurationSpace(Kind))
    return Bridge.Holds(Kind == Io ? ACPI_ADDRESS_SPACE_TYPE_IO : ACPI_ADDRESS_SPACE_TYPE_MEM, Address);
  auto Place = SplitAddress(Kind, Address);
  return Bridge.Io->SegmentNumber == Place.Segment && Bridge.Holds(ACPI_ADDRESS_SPACE_TYPE_BUS, Place.Bus);
}

// Any address may be named, so a checked build must not take this for a fault of ours.
template <class Unit>
[[clang::no_sanitize("address", "undefined")]] void AccessUnit(uint64_t Address, ACCESS_DIRECTION Direction,
                                                               uint64_t& Value) {
  auto* Place = reinterpret_cast<volatile Unit*>(Address);
  if (Direction == Write) {
    *Place = static_cast<Unit>(Value);
  } else {
    Value = *Place;
  }
}

// By the protocols' code for the width.
constexpr decltype(&AccessUnit<uint8_t>) DirectAccesses[] = {AccessUnit<uint8_t>, AccessUnit<uint16_t>,
                                                             AccessUnit<uint32_t>, AccessUnit<uint64_t>};

class Access {
 public:
  Access(const ACCESS_TARGET& Target, ACCESS_DIRECTION Direction, uint64_t& Value)
      : Target(Target), Direction(Direction), WidthCode(std::countr_zero(Target.Width)), Value(Value) {}

  void Directly() { DirectAccesses[WidthCode](Target.Address, Direction, Value); }

  // Where both refuse, the root bridge that decodes the address says best why.
  EFI_STATUS ThroughProtocols() {
    auto* Bridge = Target.Bridge;
    auto* Processor = Target.Processor;
    EFI_STATUS Status =
        Bridge ? Call(Bridge, Target.Kind == Io ? Bridge->Io : Bridge->Mem, Target.Address) : EFI_UNSUPPORTED;
    if (!Failed(Status) || !Processor) return Status;
    EFI_STATUS Fallback = Call(Processor, Target.Kind == Io ? Processor->Io : Processor->Mem, Target.Address);
    return Bridge && Failed(Fallback) ? Status : Fallback;
  }

  EFI_STATUS InConfigurationSpace() {
    auto [Segment, Bus, Device, Function, Register] = SplitAddress(Target.Kind, Target.Address);
    return Call(Target.Bridge, Target.Bridge->Pci, PciAddress(Bus, Device, Function, Register));
  }

 private:
  // The two protocols' members are alike but for the type of the width's code.
  template <class Protocol>
  EFI_STATUS Call(Protocol* This, const auto& Space, uint64_t Address) {
    using WIDTH = std::conditional_t<std::is_same_v<Protocol, EFI_CPU_IO2_PROTOCOL>, EFI_CPU_IO_PROTOCOL_WIDTH,
                                     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH>;
    return (Direction == Write ? Space.Write : Space.Read)(This, WIDTH{WidthCode}, Address, 1, &Value);
  }

  const ACCESS_TARGET& Target;
  ACCESS_DIRECTION Direction;
  uint32_t WidthCode;
  uint64_t& Value;
};

}  // namespace

Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> FindRootBridgeFor(ACCESS_KIND Kind, uint64_t Address) {
  auto Handles = TRY(HandlesWith(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL::Guid));
  if (Handles.empty()) return EFI_NOT_FOUND;
  for (EFI_HANDLE Handle : Handles)
    if (auto Bridge = GetRootBridgeConfiguration(Handle); Bridge && LeadsTo(*Bridge, Kind, Address)) return Bridge->Io;
  return nullptr;
}

Result<> AccessMmTarget(const ACCESS_TARGET& Target, ACCESS_DIRECTION Direction, uint64_t& Value) {
  Access Unit{Target, Direction, Value};
  if (IsConfigurationSpace(Target.Kind)) return Unit.InConfigurationSpace();
  // A refusal stands: a plain access where nothing answers would stop the machine.
  bool NoProtocolLeads = Target.Kind == MappedIo && !Target.Bridge && !Target.Processor;
  if (Target.Kind != Memory && !NoProtocolLeads) return Unit.ThroughProtocols();
  Unit.Directly();
  return {};
}
