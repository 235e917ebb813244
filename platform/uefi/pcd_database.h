// The platform configuration database as a firmware's build produces it. It comes in two parts of one layout: the PEI
// part in a HOB, and the DXE part in the raw section of the driver's own firmware file. Offsets count from a part's
// start unless they are said to lie in the string table.
#pragma once

#include "platform/uefi/types.h"

inline constexpr EFI_GUID PCD_DATABASE_SIGNATURE_GUID = "3C7D193C-682C-4C14-A68F-552DEA4F437E"_guid;
inline constexpr EFI_GUID PCD_DRIVER_FILE_GUID = "80CF7257-87AB-47F9-A3FE-D50B76D89541"_guid;

// The first such HOB is the PEI part. A second is a copy of that part followed by its SKU records.
inline constexpr EFI_GUID PCD_PEI_DATABASE_HOB_GUID = "EA296D92-0B69-423C-8C28-33B4E0A91268"_guid;

// The header of a part.
struct PCD_DATABASE_IMAGE {
  EFI_GUID Signature;
  uint32_t Reserved1;
  uint32_t DatabaseLength;  // without the uninitialised area
  uint64_t CurrentSkuId;
  uint32_t Reserved2;
  uint32_t UninitializedSize;  // zeroed room for values, behind DatabaseLength
  uint32_t TokenTableStart;
  uint32_t ExtendedMapStart;
  uint32_t GuidTableStart;
  uint32_t StringTableStart;
  uint32_t SizeTableStart;
  uint32_t SkuTableStart;   // a 64-bit count, then the 64-bit ids
  uint32_t NameTableStart;  // 0 without names
  uint16_t TokenCount;
  uint16_t ExtendedTokenCount;  // these come last among the tokens
  uint16_t GuidCount;
  uint8_t Padding[6];
};
static_assert(sizeof(PCD_DATABASE_IMAGE) == 80 && offsetof(PCD_DATABASE_IMAGE, TokenTableStart) == 40);

// What lies at a token's value offset.
enum class PCD_STORAGE : uint8_t {
  InPlace = 0,    // the value
  String = 1,     // the value's 32-bit offset in the string table
  Vpd = 4,        // the read-only value's 32-bit address
  Hii = 8,        // a PCD_HII_ENTRY, whose DefaultOffset leads to the default
  HiiString = 9,  // a PCD_HII_ENTRY, whose DefaultOffset leads to the default's offset in the string table
};

struct PCD_TOKEN_WORD {
  static constexpr uint32_t OffsetMask = 0x00EFFFFF;
  static constexpr uint32_t BooleanFlag = 0x00100000;
  static constexpr int DatumSizeShift = 24;
  static constexpr int StorageShift = 28;

  constexpr uint32_t ValueOffset() const { return Bits & OffsetMask; }
  constexpr bool IsBoolean() const { return Bits & BooleanFlag; }
  constexpr size_t DatumSize() const { return Bits >> DatumSizeShift & 0xF; }
  constexpr bool IsPointer() const { return DatumSize() == 0; }
  constexpr PCD_STORAGE Storage() const { return PCD_STORAGE(Bits >> StorageShift); }

  uint32_t Bits;
};

inline constexpr uint16_t PCD_HII_LOCK_VARIABLE = 0x0001;

struct PCD_HII_ENTRY {
  uint32_t NameOffset;  // in the string table
  uint32_t DefaultOffset;
  uint16_t GuidIndex;
  uint16_t VariableOffset;
  uint32_t Attributes;  // 0 keeps the variable's own
  uint16_t Properties;
  uint16_t Padding;
};
static_assert(sizeof(PCD_HII_ENTRY) == 20);

struct PCD_EXTENDED_MAP_ENTRY {
  uint32_t ExtendedToken;
  uint16_t LocalToken;  // counted through both parts, from 1
  uint16_t GuidIndex;
};
static_assert(sizeof(PCD_EXTENDED_MAP_ENTRY) == 8);

// One for each pointer token, in the order of the tokens.
struct PCD_SIZE_SLOT {
  uint16_t MaximumSize;
  uint16_t CurrentSize;
};
static_assert(sizeof(PCD_SIZE_SLOT) == 4);

// Both lie in the string table.
struct PCD_NAME_ENTRY {
  uint32_t SpaceNameOffset;
  uint32_t TokenNameOffset;
};
static_assert(sizeof(PCD_NAME_ENTRY) == 8);

// Records follow a part, each at a multiple of 8.
struct [[gnu::packed]] PCD_SKU_DELTA_RECORD {
  static constexpr size_t Alignment = 8;

  uint64_t SkuId;
  uint64_t BaseSkuId;     // a record applies only where this is 0
  uint32_t RecordLength;  // with the PCD_SKU_DELTAs that follow
};
static_assert(sizeof(PCD_SKU_DELTA_RECORD) == 20);

struct PCD_SKU_DELTA {
  uint32_t Offset : 24;
  uint32_t Value : 8;
};
static_assert(sizeof(PCD_SKU_DELTA) == 4);
