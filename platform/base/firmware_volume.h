// The sections of the files on a firmware volume.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/firmware_volume.h"

// A file's first section of a type.
Result<Bytes> ReadFirmwareSection(EFI_HANDLE Volume, const EFI_GUID& FileName, uint8_t Type);
