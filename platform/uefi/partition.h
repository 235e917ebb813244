// A partition's entry in its disk's table (UEFI 2.10, 13.18).
#pragma once

#include "platform/uefi/types.h"

enum EFI_PARTITION_TYPE : uint32_t { PARTITION_TYPE_OTHER, PARTITION_TYPE_MBR, PARTITION_TYPE_GPT };

struct [[gnu::packed]] EFI_PARTITION_INFO_PROTOCOL {
  static constexpr EFI_GUID Guid = "8CF2F62C-BC9B-4821-808D-EC9EC421A1A0"_guid;

  uint32_t Revision;
  EFI_PARTITION_TYPE Type;
  uint8_t System;  // 1 for an EFI system partition
  uint8_t Reserved[7];
  uint8_t Info[128];  // the MBR record or the GPT entry
};
static_assert(sizeof(EFI_PARTITION_INFO_PROTOCOL) == 144);
