// Comparing and matching text without regard to case: Unicode Collation 2 (UEFI 2.10, 21.1).
#pragma once

#include "platform/uefi/types.h"

struct EFI_UNICODE_COLLATION_PROTOCOL {
  static constexpr EFI_GUID Guid = "A4C751FC-23AE-4C3E-92E9-4964CF63F349"_guid;

  // Negative, zero or positive, as First sorts before, with or after Second.
  ptrdiff_t (*StriColl)(EFI_UNICODE_COLLATION_PROTOCOL* This, const char16_t* First, const char16_t* Second);
  // Pattern may hold * for any run of characters, ? for one, and a set in brackets.
  bool (*MetaiMatch)(EFI_UNICODE_COLLATION_PROTOCOL* This, const char16_t* String, const char16_t* Pattern);
  void (*StrLwr)(EFI_UNICODE_COLLATION_PROTOCOL* This, char16_t* String);
  void (*StrUpr)(EFI_UNICODE_COLLATION_PROTOCOL* This, char16_t* String);
  void (*FatToStr)(EFI_UNICODE_COLLATION_PROTOCOL* This, size_t FatSize, const char* Fat, char16_t* String);
  // True means that some character had no FAT form and became an underscore, not that all went
  // well.
  bool (*StrToFat)(EFI_UNICODE_COLLATION_PROTOCOL* This, const char16_t* String, size_t FatSize, char* Fat);
  const char* SupportedLanguages;
};
static_assert(sizeof(EFI_UNICODE_COLLATION_PROTOCOL) == 56);
