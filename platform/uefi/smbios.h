// SMBIOS: the entry points and the header of a record (DSP0134 3.7, 5.2 and 6.1), and the protocol that walks the
// records (PI 1.8, volume 5, chapter 6).
#pragma once

#include "platform/uefi/types.h"

struct [[gnu::packed]] SMBIOS_TABLE_ENTRY_POINT {
  char AnchorString[4];  // "_SM_"
  uint8_t EntryPointStructureChecksum;
  uint8_t EntryPointLength;
  uint8_t MajorVersion;
  uint8_t MinorVersion;
  uint16_t MaxStructureSize;
  uint8_t EntryPointRevision;
  uint8_t FormattedArea[5];
  char IntermediateAnchorString[5];  // "_DMI_"
  uint8_t IntermediateChecksum;
  uint16_t TableLength;
  uint32_t TableAddress;
  uint16_t NumberOfSmbiosStructures;
  uint8_t SmbiosBcdRevision;
};
static_assert(sizeof(SMBIOS_TABLE_ENTRY_POINT) == 31);

struct [[gnu::packed]] SMBIOS_TABLE_3_0_ENTRY_POINT {
  char AnchorString[5];  // "_SM3_"
  uint8_t EntryPointStructureChecksum;
  uint8_t EntryPointLength;
  uint8_t MajorVersion;
  uint8_t MinorVersion;
  uint8_t DocRev;
  uint8_t EntryPointRevision;
  uint8_t Reserved;
  uint32_t TableMaximumSize;
  uint64_t TableAddress;
};
static_assert(sizeof(SMBIOS_TABLE_3_0_ENTRY_POINT) == 24);

inline constexpr uint8_t SMBIOS_TYPE_BIOS_INFORMATION = 0;
inline constexpr uint8_t SMBIOS_TYPE_SYSTEM_INFORMATION = 1;
inline constexpr uint8_t SMBIOS_TYPE_PROCESSOR_INFORMATION = 4;
inline constexpr uint8_t SMBIOS_TYPE_SYSTEM_EVENT_LOG = 15;
inline constexpr uint8_t SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS = 19;
inline constexpr uint8_t SMBIOS_TYPE_END_OF_TABLE = 127;

// The fields follow it, and then the strings, which end with two NULs.
struct [[gnu::packed]] EFI_SMBIOS_TABLE_HEADER {
  uint8_t Type;
  uint8_t Length;  // of the header and the fields
  uint16_t Handle;
};
static_assert(sizeof(EFI_SMBIOS_TABLE_HEADER) == 4);

// The fields of a system event log's record that all versions have (7.16).
struct [[gnu::packed]] SMBIOS_EVENT_LOG {
  EFI_SMBIOS_TABLE_HEADER Header;
  uint16_t LogAreaLength;
  uint16_t LogHeaderStartOffset;
  uint16_t LogDataStartOffset;
  uint8_t AccessMethod;
  uint8_t LogStatus;
  uint32_t LogChangeToken;
  uint32_t AccessMethodAddress;
};
static_assert(sizeof(SMBIOS_EVENT_LOG) == 20);

inline constexpr uint8_t SMBIOS_EVENT_LOG_IN_MEMORY = 3;

// Asks GetNext for the first record, and is its answer behind the last.
inline constexpr uint16_t SMBIOS_HANDLE_PI_RESERVED = 0xFFFE;

struct EFI_SMBIOS_PROTOCOL {
  static constexpr EFI_GUID Guid = "03583FF6-CB36-4940-947E-B9B39F4AFAF7"_guid;

  EFI_STATUS (*Add)(const EFI_SMBIOS_PROTOCOL* This, EFI_HANDLE ProducerHandle, uint16_t* SmbiosHandle,
                    const EFI_SMBIOS_TABLE_HEADER* Record);
  EFI_STATUS (*UpdateString)(const EFI_SMBIOS_PROTOCOL* This, const uint16_t* SmbiosHandle, const size_t* StringNumber,
                             const char* String);
  EFI_STATUS (*Remove)(const EFI_SMBIOS_PROTOCOL* This, uint16_t SmbiosHandle);
  EFI_STATUS (*GetNext)(const EFI_SMBIOS_PROTOCOL* This, uint16_t* SmbiosHandle, const uint8_t* Type,
                        const EFI_SMBIOS_TABLE_HEADER** Record, EFI_HANDLE* ProducerHandle);
  uint8_t MajorVersion;
  uint8_t MinorVersion;
};
static_assert(offsetof(EFI_SMBIOS_PROTOCOL, MajorVersion) == 32);
