// The managed network protocol, which shares one card among many users (UEFI 2.10, 25.1).
#pragma once

#include "platform/uefi/driver_model.h"
#include "platform/uefi/simple_network.h"

// Gives the binary interface for sending and receiving link-layer frames on a card that several
// users share. The service binding creates a child for each user, Configure sets that child's
// filters and queues, and Transmit and Receive then work through completion tokens. Received
// frames are lent and must be recycled, while the buffers to transmit stay with the caller until
// the token's event.
struct EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "F36FF770-A7E1-42CF-9ED2-56F0F271F44C"_guid;
};

struct EFI_MANAGED_NETWORK_CONFIG_DATA {
  // Both timeouts are in units of 100 ns, and 0 sets no limit.
  uint32_t ReceivedQueueTimeoutValue;
  uint32_t TransmitQueueTimeoutValue;
  uint16_t ProtocolTypeFilter;  // host order; 0 lets every type pass
  bool EnableUnicastReceive;
  bool EnableMulticastReceive;
  bool EnableBroadcastReceive;
  bool EnablePromiscuousReceive;
  bool FlushQueuesOnReset;
  bool EnableReceiveTimestamps;
  bool DisableBackgroundPolling;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_CONFIG_DATA) == 20);

struct EFI_MANAGED_NETWORK_RECEIVE_DATA {
  EFI_TIME Timestamp;
  EFI_EVENT RecycleEvent;  // signalled by the receiver when it is done with the frame
  uint32_t PacketLength;
  // Header and data make up the packet: an Ethernet frame of 60 bytes has 14 here and 46 in
  // DataLength, with an AddressLength of 6.
  uint32_t HeaderLength;
  uint32_t AddressLength;
  uint32_t DataLength;
  bool BroadcastFlag;
  bool MulticastFlag;
  bool PromiscuousFlag;
  // Host order. The three flags end at 43, so one byte of padding puts this at 44.
  uint16_t ProtocolType;
  // The four pointers lead into the lent frame and are void once RecycleEvent is signalled.
  void* DestinationAddress;
  void* SourceAddress;
  void* MediaHeader;
  void* PacketData;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_RECEIVE_DATA) == 80 &&
              offsetof(EFI_MANAGED_NETWORK_RECEIVE_DATA, ProtocolType) == 44);

struct EFI_MANAGED_NETWORK_FRAGMENT_DATA {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};

struct EFI_MANAGED_NETWORK_TRANSMIT_DATA {
  EFI_MAC_ADDRESS* DestinationAddress;  // none when the fragments begin with a media header of HeaderLength bytes
  EFI_MAC_ADDRESS* SourceAddress;
  uint16_t ProtocolType;
  // Leaves out the media header: the fragment lengths add up to HeaderLength + DataLength.
  uint32_t DataLength;
  // Zero when DestinationAddress is given, as the driver then builds the header.
  uint16_t HeaderLength;
  uint16_t FragmentCount;
  // The two 16-bit fields before it end at 28, and padding aligns the table to 32. Two fragments
  // need 32 + 2 * 16 = 64 bytes.
  EFI_MANAGED_NETWORK_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_MANAGED_NETWORK_TRANSMIT_DATA) == 48 &&
              offsetof(EFI_MANAGED_NETWORK_TRANSMIT_DATA, FragmentTable) == 32);

// Transmit and Receive return before the work is done, so the token must outlive the call until
// Event is signalled.
struct EFI_MANAGED_NETWORK_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_MANAGED_NETWORK_RECEIVE_DATA* RxData;
    EFI_MANAGED_NETWORK_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_MANAGED_NETWORK_COMPLETION_TOKEN) == 24);

struct EFI_MANAGED_NETWORK_PROTOCOL {
  static constexpr EFI_GUID Guid = "7AB33A91-ACE5-4326-B572-E7EE33D39F16"_guid;

  EFI_STATUS (*GetModeData)(EFI_MANAGED_NETWORK_PROTOCOL* This, EFI_MANAGED_NETWORK_CONFIG_DATA* MnpConfigData,
                            EFI_SIMPLE_NETWORK_MODE* SnpModeData);
  // Null resets the child and drops its pending operations.
  EFI_STATUS (*Configure)(EFI_MANAGED_NETWORK_PROTOCOL* This, const EFI_MANAGED_NETWORK_CONFIG_DATA* MnpConfigData);
  // Ipv6Flag tells which member of the address union is read.
  EFI_STATUS (*McastIpToMac)(EFI_MANAGED_NETWORK_PROTOCOL* This, bool Ipv6Flag, const EFI_IP_ADDRESS* IpAddress,
                             EFI_MAC_ADDRESS* MacAddress);
  EFI_STATUS (*Groups)(EFI_MANAGED_NETWORK_PROTOCOL* This, bool JoinFlag, const EFI_MAC_ADDRESS* MacAddress);
  EFI_STATUS (*Transmit)(EFI_MANAGED_NETWORK_PROTOCOL* This, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Receive)(EFI_MANAGED_NETWORK_PROTOCOL* This, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Cancel)(EFI_MANAGED_NETWORK_PROTOCOL* This, EFI_MANAGED_NETWORK_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Poll)(EFI_MANAGED_NETWORK_PROTOCOL* This);
};
static_assert(sizeof(EFI_MANAGED_NETWORK_PROTOCOL) == 64);
