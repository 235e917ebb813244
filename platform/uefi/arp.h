// The ARP protocol, which finds the hardware address of a neighbour (UEFI 2.10, 29.1).
#pragma once

#include "platform/uefi/driver_model.h"

// Its CreateChild gives each user an ARP instance, which has to be configured before use.
struct EFI_ARP_SERVICE_BINDING_PROTOCOL : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "F44C00EE-1F2C-4A00-AA09-1C9F3E0800A3"_guid;
};

// The time-outs count 100 ns; a zero among the last three asks for the driver's default.
struct EFI_ARP_CONFIG_DATA {
  uint16_t SwAddressType;
  // In bytes: 4 for IPv4, whose SwAddressType is 0x0800.
  uint8_t SwAddressLength;
  const void* StationAddress;
  // One second is 10,000,000, so 32 bits reach about 429 seconds.
  uint32_t EntryTimeOut;
  uint32_t RetryCount;
  uint32_t RetryTimeOut;
};
// The pointer fills bytes 8 to 15, the counts 16 to 27, and padding rounds the size up to 32.
static_assert(sizeof(EFI_ARP_CONFIG_DATA) == 32 && offsetof(EFI_ARP_CONFIG_DATA, EntryTimeOut) == 16);

struct EFI_ARP_FIND_DATA;

struct EFI_ARP_PROTOCOL {
  static constexpr EFI_GUID Guid = "F4B427BB-BA21-4F16-BC4E-43E416AB619C"_guid;

  // A null ConfigData resets the instance.
  EFI_STATUS (*Configure)(EFI_ARP_PROTOCOL* This, const EFI_ARP_CONFIG_DATA* ConfigData);
  EFI_STATUS (*Add)(EFI_ARP_PROTOCOL* This, bool DenyFlag, const void* TargetSwAddress, const void* TargetHwAddress,
                    uint32_t TimeoutValue, bool Overwrite);
  // Entries are EntryLength bytes apart, since the addresses they carry vary in size.
  EFI_STATUS (*Find)(EFI_ARP_PROTOCOL* This, bool BySwAddress, const void* AddressBuffer, uint32_t* EntryLength,
                     uint32_t* EntryCount, EFI_ARP_FIND_DATA** Entries, bool Refresh);
  EFI_STATUS (*Delete)(EFI_ARP_PROTOCOL* This, bool BySwAddress, const void* AddressBuffer);
  EFI_STATUS (*Flush)(EFI_ARP_PROTOCOL* This);
  // With an event this may return EFI_NOT_READY, and TargetHwAddress is then filled in later, so
  // it must outlive the request.
  EFI_STATUS (*Request)(EFI_ARP_PROTOCOL* This, const void* TargetSwAddress, EFI_EVENT ResolvedEvent,
                        void* TargetHwAddress);
  EFI_STATUS (*Cancel)(EFI_ARP_PROTOCOL* This, const void* TargetSwAddress, EFI_EVENT ResolvedEvent);
};
static_assert(sizeof(EFI_ARP_PROTOCOL) == 56);
