#include "platform/base/firmware.h"

#include <span>

constinit EFI_HANDLE ThisImage;
constinit EFI_SYSTEM_TABLE* SystemTable;
constinit EFI_BOOT_SERVICES* BootServices;
constinit EFI_RUNTIME_SERVICES* RuntimeServices;

void AttachToFirmware(EFI_HANDLE Image, EFI_SYSTEM_TABLE* Table) {
  ThisImage = Image;
  SystemTable = Table;
  BootServices = Table->BootServices;
  RuntimeServices = Table->RuntimeServices;
}

void UpdateTableHeaderCrc(EFI_TABLE_HEADER& Header) {
  uint32_t Crc = Header.CRC32 = 0;
  BootServices->CalculateCrc32(&Header, Header.HeaderSize, &Crc);
  Header.CRC32 = Crc;
}

void* FindConfigurationTable(const EFI_GUID& Guid) {
  for (auto& Table : std::span{SystemTable->ConfigurationTable, SystemTable->NumberOfTableEntries})
    if (Table.VendorGuid == Guid) return Table.VendorTable;
  return nullptr;
}
