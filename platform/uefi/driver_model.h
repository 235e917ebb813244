// The driver model: how a driver offers itself, names things and makes children, and how the platform ranks drivers
// (UEFI 2.10, chapter 11).
#pragma once

#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;

struct EFI_DRIVER_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "18A031AB-B443-4D1A-A5C0-0C09261E9F71"_guid;

  EFI_STATUS (*Supported)(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                          const EFI_DEVICE_PATH_PROTOCOL* RemainingDevicePath);
  EFI_STATUS (*Start)(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                      const EFI_DEVICE_PATH_PROTOCOL* RemainingDevicePath);
  EFI_STATUS (*Stop)(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE ControllerHandle, size_t NumberOfChildren,
                     const EFI_HANDLE* ChildHandleBuffer);
  uint32_t Version;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE DriverBindingHandle;
};
static_assert(sizeof(EFI_DRIVER_BINDING_PROTOCOL) == 48 && offsetof(EFI_DRIVER_BINDING_PROTOCOL, ImageHandle) == 32);

// Its languages are ISO 639-2 codes, run together.
struct EFI_COMPONENT_NAME_PROTOCOL {
  static constexpr EFI_GUID Guid = "107A772C-D5E1-11D4-9A46-0090273FC14D"_guid;

  EFI_STATUS (*GetDriverName)(EFI_COMPONENT_NAME_PROTOCOL* This, const char* Language, const char16_t** DriverName);
  EFI_STATUS (*GetControllerName)(EFI_COMPONENT_NAME_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                                  EFI_HANDLE ChildHandle, const char* Language, const char16_t** ControllerName);
  const char* SupportedLanguages;
};
static_assert(sizeof(EFI_COMPONENT_NAME_PROTOCOL) == 24);

// Its languages are RFC 4646 tags, with semicolons between them.
struct EFI_COMPONENT_NAME2_PROTOCOL {
  static constexpr EFI_GUID Guid = "6A7A5CFF-E8D9-4F70-BADA-75AB3025CE14"_guid;

  EFI_STATUS (*GetDriverName)(EFI_COMPONENT_NAME2_PROTOCOL* This, const char* Language, const char16_t** DriverName);
  EFI_STATUS (*GetControllerName)(EFI_COMPONENT_NAME2_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                                  EFI_HANDLE ChildHandle, const char* Language, const char16_t** ControllerName);
  const char* SupportedLanguages;
};
static_assert(sizeof(EFI_COMPONENT_NAME2_PROTOCOL) == 24);

// Each service derives its own binding from this one and gives it a Guid.
struct EFI_SERVICE_BINDING_PROTOCOL {
  EFI_STATUS (*CreateChild)(EFI_SERVICE_BINDING_PROTOCOL* This, EFI_HANDLE* ChildHandle);
  EFI_STATUS (*DestroyChild)(EFI_SERVICE_BINDING_PROTOCOL* This, EFI_HANDLE ChildHandle);
};
static_assert(sizeof(EFI_SERVICE_BINDING_PROTOCOL) == 16);

struct EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL {
  static constexpr EFI_GUID Guid = "6B30C738-A391-11D4-9A3B-0090273FC14D"_guid;

  EFI_STATUS (*GetDriver)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                          EFI_HANDLE* DriverImageHandle);
  EFI_STATUS (*GetDriverPath)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                              EFI_DEVICE_PATH_PROTOCOL** DriverImagePath);
  EFI_STATUS (*DriverLoaded)(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL* This, EFI_HANDLE ControllerHandle,
                             const EFI_DEVICE_PATH_PROTOCOL* DriverImagePath, EFI_HANDLE DriverImageHandle);
};
static_assert(sizeof(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL) == 24);

struct EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL {
  static constexpr EFI_GUID Guid = "3BC1B285-8A15-4A82-AABF-4D7D13FB3265"_guid;

  EFI_STATUS (*GetDriver)(EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL* This, EFI_HANDLE* DriverImageHandle);
};

struct EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL {
  static constexpr EFI_GUID Guid = "B1EE129E-DA36-4181-91F8-04A4923766A7"_guid;

  uint32_t (*GetVersion)(EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL* This);
};
