// How a driver lets its controllers be tested (UEFI 2.10, 11.4) and configured (EFI 1.10, 9.4; UEFI 2.0, 10.4). Each
// protocol has two editions, which differ only in their language codes: ISO 639-2 in the first, RFC 4646 in the second.
#pragma once

#include "platform/uefi/types.h"

enum EFI_DRIVER_DIAGNOSTIC_TYPE : uint32_t {
  EfiDriverDiagnosticTypeStandard,
  EfiDriverDiagnosticTypeExtended,
  EfiDriverDiagnosticTypeManufacturing,
  EfiDriverDiagnosticTypeCancel,
};

struct EFI_DRIVER_DIAGNOSTICS_PROTOCOL {
  static constexpr EFI_GUID Guid = "0784924F-E296-11D4-9A49-0090273FC14D"_guid;

  EFI_STATUS (*RunDiagnostics)(EFI_DRIVER_DIAGNOSTICS_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                               EFI_HANDLE ChildHandle, EFI_DRIVER_DIAGNOSTIC_TYPE DiagnosticType, const char* Language,
                               EFI_GUID** ErrorType, size_t* BufferSize, char16_t** Buffer);
  const char* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_DIAGNOSTICS_PROTOCOL) == 16);

struct EFI_DRIVER_DIAGNOSTICS2_PROTOCOL : EFI_DRIVER_DIAGNOSTICS_PROTOCOL {
  static constexpr EFI_GUID Guid = "4D330321-025F-4AAC-90D8-5ED900173B63"_guid;
};

enum EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED : uint32_t {
  EfiDriverConfigurationActionNone,
  EfiDriverConfigurationActionStopController,
  EfiDriverConfigurationActionRestartController,
  EfiDriverConfigurationActionRestartPlatform,
};

struct EFI_DRIVER_CONFIGURATION_PROTOCOL {
  static constexpr EFI_GUID Guid = "107A772B-D5E1-11D4-9A46-0090273FC14D"_guid;

  EFI_STATUS (*SetOptions)(EFI_DRIVER_CONFIGURATION_PROTOCOL* This, EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle,
                           const char* Language, EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* ActionRequired);
  EFI_STATUS (*OptionsValid)(EFI_DRIVER_CONFIGURATION_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                             EFI_HANDLE ChildHandle);
  EFI_STATUS (*ForceDefaults)(EFI_DRIVER_CONFIGURATION_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                              EFI_HANDLE ChildHandle, uint32_t DefaultType,
                              EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED* ActionRequired);
  const char* SupportedLanguages;
};
static_assert(sizeof(EFI_DRIVER_CONFIGURATION_PROTOCOL) == 32);

struct EFI_DRIVER_CONFIGURATION2_PROTOCOL : EFI_DRIVER_CONFIGURATION_PROTOCOL {
  static constexpr EFI_GUID Guid = "BFD7DC1D-24F1-40D9-82E7-2E09BB6B4EBE"_guid;
};

// The edition of UEFI that a driver follows (UEFI 2.10, 11.8).
struct EFI_DRIVER_SUPPORTED_EFI_VERSION_PROTOCOL {
  static constexpr EFI_GUID Guid = "5C198761-16A8-4E69-972C-89D67954F81D"_guid;

  uint32_t Length;
  uint32_t FirmwareVersion;
};
