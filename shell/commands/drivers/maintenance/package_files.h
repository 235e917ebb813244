// The part of drvcfg that moves HII package lists between the database and a file. Both report their failures.
#pragma once

#include "platform/base/string.h"

// The device's list; without a device, all lists.
Result<> ExportPackageFile(EFI_HANDLE Device, StringView FileName);

// The file's first list replaces the device's; without a device, each list replaces the one with its device path.
Result<> ImportPackageFile(EFI_HANDLE Device, StringView FileName);
