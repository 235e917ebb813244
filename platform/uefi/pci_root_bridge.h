// A PCI root bridge (UEFI 2.10, 14.2), and the ACPI descriptors in which it tells its resources (ACPI 6.5, 6.4).
#pragma once

#include "platform/uefi/types.h"

enum EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH : uint32_t {
  EfiPciWidthUint8,
  EfiPciWidthUint16,
  EfiPciWidthUint32,
  EfiPciWidthUint64,
};

struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_PCI_ADDRESS {
  uint8_t Register;
  uint8_t Function;
  uint8_t Device;
  uint8_t Bus;
  uint32_t ExtendedRegister;  // takes the place of Register, unless it is 0
};
static_assert(sizeof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_PCI_ADDRESS) == 8);

// The members for polling and for DMA are not called here, and only keep their places.
struct EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
  static constexpr EFI_GUID Guid = "2F707EBB-4A1A-11D4-9A38-0090273FC14D"_guid;

  using TRANSFER = EFI_STATUS (*)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* This, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width,
                                  uint64_t Address, size_t Count, void* Buffer);
  struct ACCESS {
    TRANSFER Read;
    TRANSFER Write;
  };

  EFI_HANDLE ParentHandle;
  void* PollMem;
  void* PollIo;
  ACCESS Mem;
  ACCESS Io;
  ACCESS Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS (*GetAttributes)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* This, uint64_t* Supports, uint64_t* Attributes);
  void* SetAttributes;
  EFI_STATUS (*Configuration)(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL* This, void** Resources);
  uint32_t SegmentNumber;
};
static_assert(offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Pci) == 56 &&
              offsetof(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, SegmentNumber) == 144);

inline constexpr uint8_t ACPI_ADDRESS_SPACE_DESCRIPTOR = 0x8A;
inline constexpr uint8_t ACPI_END_TAG_DESCRIPTOR = 0x79;

enum ACPI_ADDRESS_SPACE_TYPE : uint8_t {
  ACPI_ADDRESS_SPACE_TYPE_MEM,
  ACPI_ADDRESS_SPACE_TYPE_IO,
  ACPI_ADDRESS_SPACE_TYPE_BUS,
};

struct [[gnu::packed]] EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR {
  uint8_t Desc = ACPI_ADDRESS_SPACE_DESCRIPTOR;
  uint16_t Len = 43;  // of what follows
  ACPI_ADDRESS_SPACE_TYPE ResType{};
  uint8_t GenFlag{};
  uint8_t SpecificFlag{};
  uint64_t AddrSpaceGranularity{};
  uint64_t AddrRangeMin{};
  uint64_t AddrRangeMax{};
  uint64_t AddrTranslationOffset{};
  uint64_t AddrLen{};
};
static_assert(sizeof(EFI_ACPI_ADDRESS_SPACE_DESCRIPTOR) == 46);
