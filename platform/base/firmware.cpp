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

void* FindConfigurationTable(const EFI_GUID& Guid) {
  for (auto& Table : std::span{SystemTable->ConfigurationTable, SystemTable->NumberOfTableEntries})
    if (Table.VendorGuid == Guid) return Table.VendorTable;
  return nullptr;
}
