// Reading the HOB list. Nothing but its end HOB says where it ends.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/firmware.h"
#include "platform/uefi/hob.h"

// Null on a machine without a list.
inline uint8_t* FirstHob() { return static_cast<uint8_t*>(FindConfigurationTable(EFI_HOB_LIST_GUID)); }

// The data of the next GUID HOB of a name, or a null span; moves Position behind it.
Result<ByteSpan> TakeGuidHob(uint8_t*& Position, const EFI_GUID& Name);

// A full boot, unless the list starts with a hand-off table that says otherwise.
uint32_t ReadBootMode();
