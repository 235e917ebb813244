// The images in a PCI option ROM (PCI Firmware 3.3, 5.1; UEFI 2.10, 14.4.2).
#pragma once

#include "platform/uefi/types.h"

inline constexpr uint16_t PCI_EXPANSION_ROM_HEADER_SIGNATURE = 0xAA55;
inline constexpr uint32_t EFI_PCI_EXPANSION_ROM_HEADER_EFISIGNATURE = 0x0EF1;
inline constexpr uint32_t PCI_DATA_STRUCTURE_SIGNATURE = 0x52494350;  // "PCIR"
inline constexpr uint8_t PCI_CODE_TYPE_EFI_IMAGE = 3;
inline constexpr uint8_t PCI_ROM_LAST_IMAGE = 0x80;
inline constexpr size_t PCI_ROM_UNIT = 512;

// Of an image of another code type, only Signature and PcirOffset hold.
struct [[gnu::packed]] EFI_PCI_EXPANSION_ROM_HEADER {
  uint16_t Signature;
  uint16_t InitializationSize;  // in units
  uint32_t EfiSignature;
  uint16_t EfiSubsystem;
  uint16_t EfiMachineType;
  uint16_t CompressionType;  // 1 for the UEFI compression format
  uint8_t Reserved[8];
  uint16_t EfiImageHeaderOffset;
  uint16_t PcirOffset;
};
static_assert(sizeof(EFI_PCI_EXPANSION_ROM_HEADER) == 0x1A);

struct PCI_DATA_STRUCTURE {
  uint32_t Signature;
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t DeviceListOffset;
  uint16_t Length;
  uint8_t Revision;
  uint8_t ClassCode[3];
  uint16_t ImageLength;  // in units
  uint16_t CodeRevision;
  uint8_t CodeType;
  uint8_t Indicator;
  uint16_t MaxRuntimeImageLength;
};
static_assert(sizeof(PCI_DATA_STRUCTURE) == 24 && offsetof(PCI_DATA_STRUCTURE, CodeType) == 0x14);
