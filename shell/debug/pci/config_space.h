// What pci says about a function's configuration space, once it is read.
#pragma once

#include "shell/debug/field_place.h"

inline constexpr size_t PciHeaderSize = 0x40;
inline constexpr size_t PciSpaceSize = 0x100;
inline constexpr size_t PciExpressSpaceSize = 0x1000;

// The part that all types of header share (PCI Local Bus 3.0, 6.1).
struct PCI_COMMON_HEADER {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t Command;
  uint16_t Status;
  uint32_t RevisionId : 8;
  uint32_t ClassCode : 24;
  uint8_t CacheLineSize;
  uint8_t LatencyTimer;
  uint8_t HeaderType;
  uint8_t Bist;

  bool IsMultiFunction() const { return BIT_RANGE{7}.Of(HeaderType); }
  size_t Layout() const { return BIT_RANGE{6, 0}.Of(HeaderType); }
};
static_assert(sizeof(PCI_COMMON_HEADER) == 16);

// Its offset. Space has at least PciSpaceSize bytes.
std::optional<size_t> FindPciExpressCapability(ByteView Space);

void ExplainCommonHeader(const PCI_COMMON_HEADER& Header);

// These take the whole space of a PCI Express function, and the offset of its capability.
void ExplainPciExpressCapability(ByteView Space, size_t ExpressCapability);
void ExplainExtendedCapabilities(ByteView Space, size_t ExpressCapability, std::optional<uint64_t> OnlyId);
