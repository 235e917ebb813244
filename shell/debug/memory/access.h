// One read or write in any of the machine's address spaces, by the best way that leads there.
#pragma once

#include "platform/base/result.h"
#include "platform/uefi/cpu_io.h"
#include "platform/uefi/pci_root_bridge.h"

enum class ACCESS_KIND : uint8_t { Memory, MappedIo, Io, Pci, PciExpress };
enum class ACCESS_DIRECTION : bool { Read, Write };

constexpr bool IsConfigurationSpace(ACCESS_KIND Kind) {
  return Kind == ACCESS_KIND::Pci || Kind == ACCESS_KIND::PciExpress;
}

// Addresses in configuration space are as users write them: ssssbbddffrr, and for PCI Express ssssbbddffrrr.
struct ACCESS_TARGET {
  ACCESS_KIND Kind;
  uint64_t Address;
  size_t Width;                                       // 1, 2, 4 or 8 bytes, to which the address is aligned
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* Bridge = nullptr;  // configuration space cannot do without one
  EFI_CPU_IO2_PROTOCOL* Processor = nullptr;
};

// The first root bridge whose resources hold the address, or null. EFI_NOT_FOUND where there is no root bridge at all.
Result<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL*> FindRootBridgeFor(ACCESS_KIND Kind, uint64_t Address);

// The unit is the low bytes of Value, which should be 0 before a read. Memory, and mapped I/O where there is neither
// a root bridge nor the processor's protocol, is reached by a plain load or store, which nothing checks.
Result<> AccessMmTarget(const ACCESS_TARGET& Target, ACCESS_DIRECTION Direction, uint64_t& Value);
