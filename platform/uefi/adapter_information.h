// The adapter information protocol, through which a network card tells the state of its link (UEFI 2.10, 11.11).
#pragma once

#include "platform/uefi/types.h"

struct EFI_ADAPTER_INFO_MEDIA_STATE {
  static constexpr EFI_GUID Guid = "D7C74207-A831-4A26-B1F5-D193065CE8B6"_guid;

  EFI_STATUS MediaState;  // EFI_SUCCESS, EFI_NO_MEDIA, or EFI_NOT_READY while the link comes up
};

struct EFI_ADAPTER_INFO_NETWORK_BOOT {
  static constexpr EFI_GUID Guid = "1FBD2960-4130-41E5-94AC-D2CF037FB37C"_guid;

  uint8_t iScsiIpv4BootCapablity;
  uint8_t iScsiIpv6BootCapablity;
  uint8_t FCoeBootCapablity;
  uint8_t OffloadCapability;
  uint8_t iScsiMpioCapability;
  uint8_t iScsiIpv4Boot;
  uint8_t iScsiIpv6Boot;
  uint8_t FCoeBoot;
};

struct EFI_ADAPTER_INFO_SAN_MAC_ADDRESS {
  static constexpr EFI_GUID Guid = "114DA5EF-2CF1-4E12-9BBB-C470B55205D9"_guid;

  EFI_MAC_ADDRESS SanMacAddress;
};

struct EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT {
  static constexpr EFI_GUID Guid = "4BD56BE3-4975-4D8A-A0AD-C491204B5D4D"_guid;

  uint8_t Ipv6Support;
};

// A type of Corvane's own. A card that accepts it signals the event when frames are waiting, and so needs no polling.
struct ADAPTER_INFO_RECEIVE_INTERRUPT {
  static constexpr EFI_GUID Guid = "0541B923-61ED-45DE-8D8D-CB3A4C1BD660"_guid;

  EFI_EVENT Event;  // null ends the signals
};

struct EFI_ADAPTER_INFORMATION_PROTOCOL {
  static constexpr EFI_GUID Guid = "E5DD1403-D622-C24E-8488-C71B17F5E802"_guid;

  EFI_STATUS (*GetInformation)(EFI_ADAPTER_INFORMATION_PROTOCOL* This, const EFI_GUID* InformationType,
                               void** InformationBlock, size_t* InformationBlockSize);
  EFI_STATUS (*SetInformation)(EFI_ADAPTER_INFORMATION_PROTOCOL* This, const EFI_GUID* InformationType,
                               const void* InformationBlock, size_t InformationBlockSize);
  EFI_STATUS (*GetSupportedTypes)(EFI_ADAPTER_INFORMATION_PROTOCOL* This, EFI_GUID** InfoTypesBuffer,
                                  size_t* InfoTypesBufferCount);
};
static_assert(sizeof(EFI_ADAPTER_INFORMATION_PROTOCOL) == 24);
