// Asks a root bridge for its resources.
#include "shell/lib/devices/root_bridge.h"

#include "platform/base/protocol.h"

bool ROOT_BRIDGE::Holds(ACPI_ADDRESS_SPACE_TYPE Type, uint64_t Address) const {
  if (!Resources) return false;
  for (const auto& Range : *Resources)
    if (Range.ResType == Type && Range.AddrRangeMin <= Address && Address <= Range.AddrRangeMax) return true;
  return false;
}

Result<ROOT_BRIDGE> GetRootBridgeConfiguration(EFI_HANDLE Handle) {
  auto* Io = TRY(HandleProtocol<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL>(Handle));
  void* List = nullptr;
  EFI_STATUS Status = Io->Configuration(Io, &List);
  if (Status != EFI_UNSUPPORTED) TRY(Status);
  if (Status == EFI_UNSUPPORTED || !List) return ROOT_BRIDGE{Io, std::nullopt};

  const auto* First = static_cast<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR*>(List);
  size_t Count = 0;
  while (First[Count].Desc == ACPI_ADDRESS_SPACE_DESCRIPTOR) ++Count;
  return ROOT_BRIDGE{Io, std::span{First, Count}};
}
