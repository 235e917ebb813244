// The roots of the ACPI tables (ACPI 6.5, 5.2), and the protocol that adds tables to them (UEFI 2.10, 20.2).
#pragma once

#include "platform/uefi/types.h"

struct [[gnu::packed]] EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER {
  char Signature[8];
  uint8_t Checksum;  // of the fields up to RsdtAddress
  char OemId[6];
  uint8_t Revision;
  uint32_t RsdtAddress;
  uint32_t Length;  // this and the rest from revision 2
  uint64_t XsdtAddress;
  uint8_t ExtendedChecksum;
  uint8_t Reserved[3];
};
static_assert(sizeof(EFI_ACPI_ROOT_SYSTEM_DESCRIPTION_POINTER) == 36);

struct [[gnu::packed]] EFI_ACPI_DESCRIPTION_HEADER {
  char Signature[4];
  uint32_t Length;
  uint8_t Revision;
  uint8_t Checksum;
  char OemId[6];
  char OemTableId[8];
  uint32_t OemRevision;
  uint32_t CreatorId;
  uint32_t CreatorRevision;
};
static_assert(sizeof(EFI_ACPI_DESCRIPTION_HEADER) == 36);

struct EFI_ACPI_TABLE_PROTOCOL {
  static constexpr EFI_GUID Guid = "FFE06BDD-6107-46A6-7BB2-5A9C7EC5275C"_guid;

  EFI_STATUS (*InstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL* This, const void* Table, size_t Size, size_t* TableKey);
  EFI_STATUS (*UninstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL* This, size_t TableKey);
};
static_assert(sizeof(EFI_ACPI_TABLE_PROTOCOL) == 16);
