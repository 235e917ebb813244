// Reports of progress and errors to the platform (PI 1.8, volume 2, 14.2, and volume 3, chapter 6).
#pragma once

#include "platform/uefi/types.h"

inline constexpr uint32_t EFI_PROGRESS_CODE = 0x00000001;
inline constexpr uint32_t EFI_ERROR_CODE = 0x00000002;
inline constexpr uint32_t EFI_ERROR_MINOR = 0x40000000;

// A value is a class and subclass, and an operation.
inline constexpr uint32_t EFI_SOFTWARE_DXE_BS_DRIVER = 0x03050000;
inline constexpr uint32_t EFI_SW_PC_INPUT_WAIT = 0x0006;
inline constexpr uint32_t EFI_SW_PC_USER_SETUP = 0x0007;
inline constexpr uint32_t EFI_SW_DXE_BS_PC_READY_TO_BOOT_EVENT = 0x1001;
inline constexpr uint32_t EFI_SW_DXE_BS_EC_BOOT_OPTION_LOAD_ERROR = 0x1002;
inline constexpr uint32_t EFI_SW_DXE_BS_EC_BOOT_OPTION_FAILED = 0x1003;
inline constexpr uint32_t EFI_OEM_SPECIFIC = 0x8000;

// The type of data whose layout follows from the status code.
inline constexpr EFI_GUID EFI_STATUS_CODE_SPECIFIC_DATA_GUID = "335984BD-E805-409A-B8F8-D27ECE5FF7A6"_guid;

struct EFI_STATUS_CODE_DATA {
  uint16_t HeaderSize;
  uint16_t Size;  // of the data that follows the header
  EFI_GUID Type;
};
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

struct EFI_STATUS_CODE_PROTOCOL {
  static constexpr EFI_GUID Guid = "D2B2B828-0826-48A7-B3DF-983C006024F0"_guid;

  EFI_STATUS (*ReportStatusCode)(uint32_t Type, uint32_t Value, uint32_t Instance, const EFI_GUID* CallerId,
                                 const EFI_STATUS_CODE_DATA* Data);
};
