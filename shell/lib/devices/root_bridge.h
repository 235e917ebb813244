// A PCI root bridge with its resources, and the addresses of configuration space behind it.
#pragma once

#include <bit>
#include <optional>
#include <span>

#include "platform/base/result.h"
#include "platform/uefi/pci_root_bridge.h"

struct ROOT_BRIDGE {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* Io;
  std::optional<std::span<const EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR>> Resources;  // none if the bridge does not tell

  // Whether one of the resources is of this type and has the address, or the bus number, in its range.
  bool Holds(ACPI_ADDRESS_SPACE_TYPE Type, uint64_t Address) const;
};

Result<ROOT_BRIDGE> GetRootBridgeConfiguration(EFI_HANDLE Handle);

// As a root bridge takes it.
constexpr uint64_t PciAddress(uint8_t Bus, uint8_t Device, uint8_t Function, uint32_t Register) {
  bool Extended = Register > UINT8_MAX;
  return std::bit_cast<uint64_t>(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_PCI_ADDRESS{
      static_cast<uint8_t>(Extended ? 0 : Register), Function, Device, Bus, Extended ? Register : 0});
}
