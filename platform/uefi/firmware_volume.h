// Firmware volumes: files that are named by GUIDs and made of sections (PI 1.8, volume 3, 3.4.1).
#pragma once

#include "platform/uefi/types.h"

inline constexpr uint8_t EFI_FV_FILETYPE_ALL = 0x00;
inline constexpr uint8_t EFI_FV_FILETYPE_RAW = 0x01;
inline constexpr uint8_t EFI_FV_FILETYPE_FREEFORM = 0x02;
inline constexpr uint8_t EFI_FV_FILETYPE_DRIVER = 0x07;
inline constexpr uint8_t EFI_FV_FILETYPE_APPLICATION = 0x09;

inline constexpr uint8_t EFI_SECTION_ALL = 0x00;
inline constexpr uint8_t EFI_SECTION_PE32 = 0x10;
inline constexpr uint8_t EFI_SECTION_USER_INTERFACE = 0x15;
inline constexpr uint8_t EFI_SECTION_RAW = 0x19;

struct EFI_FV_WRITE_FILE_DATA;

// A read into a null *Buffer allocates it from the pool.
struct EFI_FIRMWARE_VOLUME2_PROTOCOL {
  static constexpr EFI_GUID Guid = "220E73B6-6BDB-4413-8405-B974B108619A"_guid;

  EFI_STATUS (*GetVolumeAttributes)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, uint64_t* FvAttributes);
  EFI_STATUS (*SetVolumeAttributes)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, uint64_t* FvAttributes);
  EFI_STATUS (*ReadFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, const EFI_GUID* NameGuid, void** Buffer,
                         size_t* BufferSize, uint8_t* FoundType, uint32_t* FileAttributes,
                         uint32_t* AuthenticationStatus);
  EFI_STATUS (*ReadSection)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, const EFI_GUID* NameGuid, uint8_t SectionType,
                            size_t SectionInstance, void** Buffer, size_t* BufferSize, uint32_t* AuthenticationStatus);
  EFI_STATUS (*WriteFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, uint32_t NumberOfFiles, uint32_t WritePolicy,
                          const EFI_FV_WRITE_FILE_DATA* FileData);
  EFI_STATUS (*GetNextFile)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, void* Key, uint8_t* FileType, EFI_GUID* NameGuid,
                            uint32_t* Attributes, size_t* Size);
  uint32_t KeySize;
  EFI_HANDLE ParentHandle;
  EFI_STATUS (*GetInfo)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, const EFI_GUID* InformationType, size_t* BufferSize,
                        void* Buffer);
  EFI_STATUS (*SetInfo)(EFI_FIRMWARE_VOLUME2_PROTOCOL* This, const EFI_GUID* InformationType, size_t BufferSize,
                        const void* Buffer);
};
static_assert(sizeof(EFI_FIRMWARE_VOLUME2_PROTOCOL) == 80 && offsetof(EFI_FIRMWARE_VOLUME2_PROTOCOL, KeySize) == 48);
