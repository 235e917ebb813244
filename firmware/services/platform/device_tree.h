// The windows of device registers that a flattened device tree describes (Devicetree Specification 0.4), so that the
// processor's I/O may reach a machine's devices where the memory map lists only its RAM.
#pragma once

#include "platform/base/bytes.h"

// Part of the processor's address space.
struct DEVICE_REGION {
  uint64_t Start;
  uint64_t Size;

  constexpr bool Holds(uint64_t Address, uint64_t Length) const {
    return Address >= Start && Length <= Size && Address - Start <= Size - Length;
  }

  bool operator==(const DEVICE_REGION&) const = default;
};

// The tree that the firmware published, as long as its header says it is; empty where there is none.
ByteView PublishedDeviceTree();

// The register windows of the tree's enabled devices, in the processor's space; RAM is not among them. A damaged tree
// gives none.
Result<Vector<DEVICE_REGION>> ReadDeviceRegions(ByteView Tree);
