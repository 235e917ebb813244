// Random numbers (UEFI 2.10, 37.5).
#pragma once

#include "platform/uefi/types.h"

inline constexpr EFI_GUID EFI_RNG_ALGORITHM_RAW = "E43176D7-B6E8-4827-B784-7FFDC4B68561"_guid;

struct EFI_RNG_PROTOCOL {
  static constexpr EFI_GUID Guid = "3152BCA5-EADE-433D-862E-C01CDC291F44"_guid;

  EFI_STATUS (*GetInfo)(EFI_RNG_PROTOCOL* This, size_t* AlgorithmListSize, EFI_GUID* AlgorithmList);
  EFI_STATUS (*GetRNG)(EFI_RNG_PROTOCOL* This, const EFI_GUID* Algorithm, size_t ValueLength, uint8_t* Value);
};
static_assert(sizeof(EFI_RNG_PROTOCOL) == 16);
