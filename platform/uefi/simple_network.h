// The simple network protocol: a network card as frames in and frames out (UEFI 2.10, 24.1).
#pragma once

#include "platform/uefi/types.h"

enum EFI_SIMPLE_NETWORK_STATE : uint32_t {
  EfiSimpleNetworkStopped,
  EfiSimpleNetworkStarted,
  EfiSimpleNetworkInitialized,
};

inline constexpr uint64_t EFI_SIMPLE_NETWORK_PROTOCOL_REVISION = 0x00010000;
inline constexpr size_t MAX_MCAST_FILTER_CNT = 16;

inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_UNICAST = 0x01;
inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST = 0x02;
inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST = 0x04;
inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS = 0x08;
inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_PROMISCUOUS_MULTICAST = 0x10;

inline constexpr uint32_t EFI_SIMPLE_NETWORK_RECEIVE_INTERRUPT = 0x01;
inline constexpr uint32_t EFI_SIMPLE_NETWORK_TRANSMIT_INTERRUPT = 0x02;

struct EFI_SIMPLE_NETWORK_MODE {
  EFI_SIMPLE_NETWORK_STATE State;
  uint32_t HwAddressSize;
  uint32_t MediaHeaderSize;
  uint32_t MaxPacketSize;  // without the media header
  uint32_t NvRamSize;
  uint32_t NvRamAccessSize;
  uint32_t ReceiveFilterMask;
  uint32_t ReceiveFilterSetting;
  uint32_t MaxMCastFilterCount;
  uint32_t MCastFilterCount;
  EFI_MAC_ADDRESS MCastFilter[MAX_MCAST_FILTER_CNT];
  EFI_MAC_ADDRESS CurrentAddress;
  EFI_MAC_ADDRESS BroadcastAddress;
  EFI_MAC_ADDRESS PermanentAddress;
  uint8_t IfType;
  bool MacAddressChangeable;
  bool MultipleTxSupported;
  bool MediaPresentSupported;
  bool MediaPresent;
};
static_assert(sizeof(EFI_SIMPLE_NETWORK_MODE) == 656 && offsetof(EFI_SIMPLE_NETWORK_MODE, CurrentAddress) == 552);

struct EFI_NETWORK_STATISTICS;

struct EFI_SIMPLE_NETWORK_PROTOCOL {
  static constexpr EFI_GUID Guid = "A19832B9-AC25-11D3-9A2D-0090273FC14D"_guid;

  uint64_t Revision;
  EFI_STATUS (*Start)(EFI_SIMPLE_NETWORK_PROTOCOL* This);
  EFI_STATUS (*Stop)(EFI_SIMPLE_NETWORK_PROTOCOL* This);
  EFI_STATUS (*Initialize)(EFI_SIMPLE_NETWORK_PROTOCOL* This, size_t ExtraRxBufferSize, size_t ExtraTxBufferSize);
  EFI_STATUS (*Reset)(EFI_SIMPLE_NETWORK_PROTOCOL* This, bool ExtendedVerification);
  EFI_STATUS (*Shutdown)(EFI_SIMPLE_NETWORK_PROTOCOL* This);
  EFI_STATUS (*ReceiveFilters)(EFI_SIMPLE_NETWORK_PROTOCOL* This, uint32_t Enable, uint32_t Disable,
                               bool ResetMCastFilter, size_t MCastFilterCnt, const EFI_MAC_ADDRESS* MCastFilter);
  EFI_STATUS (*StationAddress)(EFI_SIMPLE_NETWORK_PROTOCOL* This, bool Reset, const EFI_MAC_ADDRESS* New);
  EFI_STATUS (*Statistics)(EFI_SIMPLE_NETWORK_PROTOCOL* This, bool Reset, size_t* StatisticsSize,
                           EFI_NETWORK_STATISTICS* StatisticsTable);
  EFI_STATUS (*MCastIpToMac)(EFI_SIMPLE_NETWORK_PROTOCOL* This, bool IPv6, const EFI_IP_ADDRESS* IP,
                             EFI_MAC_ADDRESS* MAC);
  EFI_STATUS (*NvData)(EFI_SIMPLE_NETWORK_PROTOCOL* This, bool ReadWrite, size_t Offset, size_t BufferSize,
                       void* Buffer);
  EFI_STATUS (*GetStatus)(EFI_SIMPLE_NETWORK_PROTOCOL* This, uint32_t* InterruptStatus, void** TxBuf);
  EFI_STATUS (*Transmit)(EFI_SIMPLE_NETWORK_PROTOCOL* This, size_t HeaderSize, size_t BufferSize, void* Buffer,
                         const EFI_MAC_ADDRESS* SrcAddr, const EFI_MAC_ADDRESS* DestAddr, const uint16_t* Protocol);
  EFI_STATUS (*Receive)(EFI_SIMPLE_NETWORK_PROTOCOL* This, size_t* HeaderSize, size_t* BufferSize, void* Buffer,
                        EFI_MAC_ADDRESS* SrcAddr, EFI_MAC_ADDRESS* DestAddr, uint16_t* Protocol);
  EFI_EVENT WaitForPacket;
  EFI_SIMPLE_NETWORK_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_NETWORK_PROTOCOL) == 128);
