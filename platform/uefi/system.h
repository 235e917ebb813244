// The system table and all that hangs from it: boot services, runtime services and the configuration table
// (UEFI 2.10, chapters 4, 7 and 8).
#pragma once

#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;
struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL;
struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

struct EFI_TABLE_HEADER {
  uint64_t Signature;
  uint32_t Revision;  // major in the upper half, ten times the minor in the lower
  uint32_t HeaderSize;
  uint32_t CRC32;
  uint32_t Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

inline constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;
inline constexpr uint64_t EFI_BOOT_SERVICES_SIGNATURE = 0x56524553544F4F42;
inline constexpr uint64_t EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544E5552;
inline constexpr uint32_t EFI_2_100_SYSTEM_TABLE_REVISION = 2 << 16 | 100;

// Events, timers and task priorities (7.1).

inline constexpr EFI_TPL TPL_APPLICATION = 4;
inline constexpr EFI_TPL TPL_CALLBACK = 8;
inline constexpr EFI_TPL TPL_NOTIFY = 16;
inline constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

inline constexpr uint32_t EVT_TIMER = 0x80000000;
inline constexpr uint32_t EVT_RUNTIME = 0x40000000;
inline constexpr uint32_t EVT_NOTIFY_WAIT = 0x00000100;
inline constexpr uint32_t EVT_NOTIFY_SIGNAL = 0x00000200;
inline constexpr uint32_t EVT_SIGNAL_EXIT_BOOT_SERVICES = 0x00000201;
inline constexpr uint32_t EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE = 0x60000202;

inline constexpr EFI_GUID EFI_EVENT_GROUP_EXIT_BOOT_SERVICES = "27ABF055-B1B8-4C26-8048-748F37BAA2DF"_guid;
inline constexpr EFI_GUID EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE = "13FA7698-C831-49C7-87EA-8F43FCC25196"_guid;
inline constexpr EFI_GUID EFI_EVENT_GROUP_READY_TO_BOOT = "7CE88FB3-4BD7-4679-87A8-A8D8DEE50D2B"_guid;

using EFI_EVENT_NOTIFY = void (*)(EFI_EVENT Event, void* Context);

// Trigger times count units of 100 ns.
enum EFI_TIMER_DELAY : uint32_t { TimerCancel, TimerPeriodic, TimerRelative };

// Memory (7.2).

inline constexpr size_t EFI_PAGE_SIZE = 4096;

enum EFI_ALLOCATE_TYPE : uint32_t { AllocateAnyPages, AllocateMaxAddress, AllocateAddress, MaxAllocateType };

enum EFI_MEMORY_TYPE : uint32_t {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType,
};

// The first types of the ranges that belong to the platform's maker and to operating systems.
inline constexpr uint32_t EFI_MEMORY_TYPE_OEM_FIRST = 0x70000000;
inline constexpr uint32_t EFI_MEMORY_TYPE_OS_FIRST = 0x80000000;

inline constexpr uint64_t EFI_MEMORY_UC = 0x1;
inline constexpr uint64_t EFI_MEMORY_WC = 0x2;
inline constexpr uint64_t EFI_MEMORY_WT = 0x4;
inline constexpr uint64_t EFI_MEMORY_WB = 0x8;
inline constexpr uint64_t EFI_MEMORY_UCE = 0x10;
inline constexpr uint64_t EFI_MEMORY_WP = 0x1000;
inline constexpr uint64_t EFI_MEMORY_RP = 0x2000;
inline constexpr uint64_t EFI_MEMORY_XP = 0x4000;
inline constexpr uint64_t EFI_MEMORY_NV = 0x8000;
inline constexpr uint64_t EFI_MEMORY_RO = 0x20000;
inline constexpr uint64_t EFI_MEMORY_RUNTIME = 0x8000000000000000;

inline constexpr uint32_t EFI_MEMORY_DESCRIPTOR_VERSION = 1;

// In a memory map these stand DescriptorSize apart, which may be more than their size.
struct EFI_MEMORY_DESCRIPTOR {
  EFI_MEMORY_TYPE Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40 && offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);

// Protocol handlers (7.3).

enum EFI_INTERFACE_TYPE : uint32_t { EFI_NATIVE_INTERFACE };
enum EFI_LOCATE_SEARCH_TYPE : uint32_t { AllHandles, ByRegisterNotify, ByProtocol };

inline constexpr uint32_t EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL = 0x01;
inline constexpr uint32_t EFI_OPEN_PROTOCOL_GET_PROTOCOL = 0x02;
inline constexpr uint32_t EFI_OPEN_PROTOCOL_TEST_PROTOCOL = 0x04;
inline constexpr uint32_t EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER = 0x08;
inline constexpr uint32_t EFI_OPEN_PROTOCOL_BY_DRIVER = 0x10;
inline constexpr uint32_t EFI_OPEN_PROTOCOL_EXCLUSIVE = 0x20;

struct EFI_OPEN_PROTOCOL_INFORMATION_ENTRY {
  EFI_HANDLE AgentHandle;
  EFI_HANDLE ControllerHandle;
  uint32_t Attributes;
  uint32_t OpenCount;
};
static_assert(sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY) == 24);

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;

  EFI_TPL (*RaiseTPL)(EFI_TPL NewTpl);
  void (*RestoreTPL)(EFI_TPL OldTpl);

  EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, size_t Pages,
                              EFI_PHYSICAL_ADDRESS* Memory);
  EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS Memory, size_t Pages);
  EFI_STATUS (*GetMemoryMap)(size_t* MemoryMapSize, EFI_MEMORY_DESCRIPTOR* MemoryMap, size_t* MapKey,
                             size_t* DescriptorSize, uint32_t* DescriptorVersion);
  EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE PoolType, size_t Size, void** Buffer);
  EFI_STATUS (*FreePool)(void* Buffer);

  EFI_STATUS (*CreateEvent)(uint32_t Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, void* NotifyContext,
                            EFI_EVENT* Event);
  EFI_STATUS (*SetTimer)(EFI_EVENT Event, EFI_TIMER_DELAY Type, uint64_t TriggerTime);
  EFI_STATUS (*WaitForEvent)(size_t NumberOfEvents, const EFI_EVENT* Event, size_t* Index);
  EFI_STATUS (*SignalEvent)(EFI_EVENT Event);
  EFI_STATUS (*CloseEvent)(EFI_EVENT Event);
  EFI_STATUS (*CheckEvent)(EFI_EVENT Event);

  EFI_STATUS (*InstallProtocolInterface)(EFI_HANDLE* Handle, const EFI_GUID* Protocol, EFI_INTERFACE_TYPE InterfaceType,
                                         void* Interface);
  EFI_STATUS (*ReinstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void* OldInterface,
                                           void* NewInterface);
  EFI_STATUS (*UninstallProtocolInterface)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void* Interface);
  EFI_STATUS (*HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface);
  void* Reserved;
  EFI_STATUS (*RegisterProtocolNotify)(const EFI_GUID* Protocol, EFI_EVENT Event, void** Registration);
  EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol, void* SearchKey,
                             size_t* BufferSize, EFI_HANDLE* Buffer);
  EFI_STATUS (*LocateDevicePath)(const EFI_GUID* Protocol, const EFI_DEVICE_PATH_PROTOCOL** DevicePath,
                                 EFI_HANDLE* Device);
  EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID* Guid, void* Table);

  EFI_STATUS (*LoadImage)(bool BootPolicy, EFI_HANDLE ParentImageHandle, const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                          const void* SourceBuffer, size_t SourceSize, EFI_HANDLE* ImageHandle);
  EFI_STATUS (*StartImage)(EFI_HANDLE ImageHandle, size_t* ExitDataSize, char16_t** ExitData);
  EFI_STATUS (*Exit)(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, size_t ExitDataSize, char16_t* ExitData);
  EFI_STATUS (*UnloadImage)(EFI_HANDLE ImageHandle);
  EFI_STATUS (*ExitBootServices)(EFI_HANDLE ImageHandle, size_t MapKey);

  EFI_STATUS (*GetNextMonotonicCount)(uint64_t* Count);
  EFI_STATUS (*Stall)(size_t Microseconds);
  EFI_STATUS (*SetWatchdogTimer)(size_t Timeout, uint64_t WatchdogCode, size_t DataSize, const char16_t* WatchdogData);

  EFI_STATUS (*ConnectController)(EFI_HANDLE ControllerHandle, const EFI_HANDLE* DriverImageHandle,
                                  const EFI_DEVICE_PATH_PROTOCOL* RemainingDevicePath, bool Recursive);
  EFI_STATUS (*DisconnectController)(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle, EFI_HANDLE ChildHandle);

  EFI_STATUS (*OpenProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface, EFI_HANDLE AgentHandle,
                             EFI_HANDLE ControllerHandle, uint32_t Attributes);
  EFI_STATUS (*CloseProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, EFI_HANDLE AgentHandle,
                              EFI_HANDLE ControllerHandle);
  EFI_STATUS (*OpenProtocolInformation)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                        EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** EntryBuffer, size_t* EntryCount);

  EFI_STATUS (*ProtocolsPerHandle)(EFI_HANDLE Handle, EFI_GUID*** ProtocolBuffer, size_t* ProtocolBufferCount);
  EFI_STATUS (*LocateHandleBuffer)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol, void* SearchKey,
                                   size_t* NoHandles, EFI_HANDLE** Buffer);
  EFI_STATUS (*LocateProtocol)(const EFI_GUID* Protocol, void* Registration, void** Interface);
  // These two take pairs of a GUID's address and an interface, then nullptr.
  EFI_STATUS (*InstallMultipleProtocolInterfaces)(EFI_HANDLE* Handle, ...);
  EFI_STATUS (*UninstallMultipleProtocolInterfaces)(EFI_HANDLE Handle, ...);

  EFI_STATUS (*CalculateCrc32)(const void* Data, size_t DataSize, uint32_t* Crc32);
  void (*CopyMem)(void* Destination, const void* Source, size_t Length);
  void (*SetMem)(void* Buffer, size_t Size, uint8_t Value);
  EFI_STATUS (*CreateEventEx)(uint32_t Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, void* NotifyContext,
                              const EFI_GUID* EventGroup, EFI_EVENT* Event);
};
static_assert(sizeof(EFI_BOOT_SERVICES) == 376 && offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 152 &&
              offsetof(EFI_BOOT_SERVICES, LoadImage) == 200 && offsetof(EFI_BOOT_SERVICES, OpenProtocol) == 280);

// Variables (8.2 and 3.3).

inline constexpr EFI_GUID EFI_GLOBAL_VARIABLE = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"_guid;

inline constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 0x01;
inline constexpr uint32_t EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x02;
inline constexpr uint32_t EFI_VARIABLE_RUNTIME_ACCESS = 0x04;
inline constexpr uint32_t EFI_VARIABLE_HARDWARE_ERROR_RECORD = 0x08;
inline constexpr uint32_t EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS = 0x10;
inline constexpr uint32_t EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x20;
inline constexpr uint32_t EFI_VARIABLE_APPEND_WRITE = 0x40;
inline constexpr uint32_t EFI_VARIABLE_ENHANCED_AUTHENTICATED_ACCESS = 0x80;

// A bit of "OsIndications" and "OsIndicationsSupported" (8.5.4).
inline constexpr uint64_t EFI_OS_INDICATIONS_BOOT_TO_FW_UI = 0x01;

// Time, reset and capsules (8.3 and 8.5).

struct EFI_TIME_CAPABILITIES {
  uint32_t Resolution;
  uint32_t Accuracy;
  bool SetsToZero;
};
static_assert(sizeof(EFI_TIME_CAPABILITIES) == 12);

enum EFI_RESET_TYPE : uint32_t { EfiResetCold, EfiResetWarm, EfiResetShutdown, EfiResetPlatformSpecific };

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  uint32_t HeaderSize;
  uint32_t Flags;
  uint32_t CapsuleImageSize;
};
static_assert(sizeof(EFI_CAPSULE_HEADER) == 28);

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;

  EFI_STATUS (*GetTime)(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities);
  EFI_STATUS (*SetTime)(const EFI_TIME* Time);
  EFI_STATUS (*GetWakeupTime)(bool* Enabled, bool* Pending, EFI_TIME* Time);
  EFI_STATUS (*SetWakeupTime)(bool Enable, const EFI_TIME* Time);

  EFI_STATUS (*SetVirtualAddressMap)(size_t MemoryMapSize, size_t DescriptorSize, uint32_t DescriptorVersion,
                                     const EFI_MEMORY_DESCRIPTOR* VirtualMap);
  EFI_STATUS (*ConvertPointer)(size_t DebugDisposition, void** Address);

  EFI_STATUS (*GetVariable)(const char16_t* VariableName, const EFI_GUID* VendorGuid, uint32_t* Attributes,
                            size_t* DataSize, void* Data);
  EFI_STATUS (*GetNextVariableName)(size_t* VariableNameSize, char16_t* VariableName, EFI_GUID* VendorGuid);
  EFI_STATUS (*SetVariable)(const char16_t* VariableName, const EFI_GUID* VendorGuid, uint32_t Attributes,
                            size_t DataSize, const void* Data);

  EFI_STATUS (*GetNextHighMonotonicCount)(uint32_t* HighCount);
  void (*ResetSystem)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, size_t DataSize, const void* ResetData);

  EFI_STATUS (*UpdateCapsule)(EFI_CAPSULE_HEADER** CapsuleHeaderArray, size_t CapsuleCount,
                              EFI_PHYSICAL_ADDRESS ScatterGatherList);
  EFI_STATUS (*QueryCapsuleCapabilities)(EFI_CAPSULE_HEADER** CapsuleHeaderArray, size_t CapsuleCount,
                                         uint64_t* MaximumCapsuleSize, EFI_RESET_TYPE* ResetType);
  EFI_STATUS (*QueryVariableInfo)(uint32_t Attributes, uint64_t* MaximumVariableStorageSize,
                                  uint64_t* RemainingVariableStorageSize, uint64_t* MaximumVariableSize);
};
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136 && offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 72);

// The configuration table (4.6).

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24);

inline constexpr EFI_GUID EFI_ACPI_20_TABLE_GUID = "8868E871-E4F1-11D3-BC22-0080C73C8881"_guid;
inline constexpr EFI_GUID ACPI_TABLE_GUID = "EB9D2D30-2D88-11D3-9A16-0090273FC14D"_guid;
inline constexpr EFI_GUID SAL_SYSTEM_TABLE_GUID = "EB9D2D32-2D88-11D3-9A16-0090273FC14D"_guid;
inline constexpr EFI_GUID SMBIOS_TABLE_GUID = "EB9D2D31-2D88-11D3-9A16-0090273FC14D"_guid;
inline constexpr EFI_GUID SMBIOS3_TABLE_GUID = "F2FD1544-9794-4A2C-992E-E5BBCF20E394"_guid;
inline constexpr EFI_GUID MPS_TABLE_GUID = "EB9D2D2F-2D88-11D3-9A16-0090273FC14D"_guid;
inline constexpr EFI_GUID EFI_DTB_TABLE_GUID = "B1B621D5-F19C-41A5-830B-D9152C69AAE0"_guid;
inline constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = "EB66918A-7EEF-402A-842E-931D21C38AE9"_guid;
inline constexpr EFI_GUID EFI_MEMORY_ATTRIBUTES_TABLE_GUID = "DCFA911D-26EB-469F-A220-38B7DC461220"_guid;

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  const char16_t* FirmwareVendor;
  uint32_t FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  size_t NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120 && offsetof(EFI_SYSTEM_TABLE, BootServices) == 96);
