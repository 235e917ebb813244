// Makes a part of a platform configuration database from a list of tokens, as a firmware's build would.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/pcd_database.h"

struct TOKEN_DECLARATION {
  struct VARIABLE {
    StringView Name;
    EFI_GUID Vendor;
    uint16_t Offset;
    uint32_t Attributes;
    bool Locked;
  };

  AsciiView Name;  // "Space.Token"; without any, the part has no names
  PCD_STORAGE Storage = PCD_STORAGE::InPlace;
  uint8_t DatumSize = 0;  // 0 for a pointer token
  bool IsBoolean = false;
  uint64_t Number = 0;  // a fixed-size token's value, or the address of vital product data
  AsciiView Data;       // a pointer token's value
  uint16_t MaximumSize = 0;
  VARIABLE Variable{};
  const EFI_GUID* Space = nullptr;  // tokens with a space come last in the list
  uint32_t ExtendedToken = 0;
};

// In one SKU, a fixed-size token has another value. The rows of one SKU make one record, which changes all of them.
struct SKU_DECLARATION {
  uint64_t SkuId;
  size_t TokenIndex;
  uint64_t Number;
};

struct PART_DECLARATION {
  std::span<const TOKEN_DECLARATION> Tokens;
  std::span<const SKU_DECLARATION> Skus;
  size_t TokensBefore = 0;  // for the DXE part, the count of the PEI part's
  uint64_t CurrentSkuId = 0;
};

// The part, followed by its SKU records.
Result<Bytes> BuildDatabasePart(const PART_DECLARATION& Part);
