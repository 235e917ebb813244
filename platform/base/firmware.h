// An image's way to the world: the system table that its entry point was given.
#pragma once

#include "platform/uefi/system.h"

extern constinit EFI_HANDLE ThisImage;
extern constinit EFI_SYSTEM_TABLE* SystemTable;
extern constinit EFI_BOOT_SERVICES* BootServices;
extern constinit EFI_RUNTIME_SERVICES* RuntimeServices;

// Sets the four globals. Nothing else in the base library works before it.
void AttachToFirmware(EFI_HANDLE Image, EFI_SYSTEM_TABLE* Table);

// After a change to the system table or to a table of services.
void UpdateTableHeaderCrc(EFI_TABLE_HEADER& Header);

// The configuration table with this GUID, or null.
void* FindConfigurationTable(const EFI_GUID& Guid);
