// The DHCPv4 protocol, which obtains a lease from a DHCP server (UEFI 2.10, 29.2).
#pragma once

#include "platform/uefi/driver_model.h"

// Describes the firmware's DHCPv4 client and the messages it exchanges. A driver creates a child
// through this binding, opens EFI_DHCP4_PROTOCOL on it, calls Configure and then Start, and reads
// the lease with GetModeData. On the way the client moves through the states below and reports
// events to the callback in the configuration, which sees the packets.
struct EFI_DHCP4_SERVICE_BINDING_PROTOCOL : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "9D9A39D8-BD42-4A73-A4D5-8EE94BE11380"_guid;
};

enum EFI_DHCP4_STATE : uint32_t {
  Dhcp4Stopped,
  Dhcp4Init,
  Dhcp4Selecting,
  Dhcp4Requesting,
  Dhcp4Bound,
  Dhcp4Renewing,
  Dhcp4Rebinding,
  Dhcp4InitReboot,
  Dhcp4Rebooting,
};

enum EFI_DHCP4_EVENT : uint32_t {
  Dhcp4SendDiscover = 1,
  Dhcp4RcvdOffer,
  Dhcp4SelectOffer,
  Dhcp4SendRequest,
  Dhcp4RcvdAck,
  Dhcp4RcvdNak,
  Dhcp4SendDecline,
  Dhcp4BoundCompleted,
  Dhcp4EnterRenewing,
  Dhcp4EnterRebinding,
  Dhcp4AddressLost,
  Dhcp4Fail,
};

// An option takes 2 + Length bytes, so sizeof, which is 3, fits one data byte only. A subnet mask
// (code 1, Length 4) takes 6. Lists of options are therefore arrays of pointers.
struct EFI_DHCP4_PACKET_OPTION {
  uint8_t OpCode;
  uint8_t Length;
  uint8_t Data[1];  // Length of them
};

// The fixed part of a message as it is on the wire: its numbers are in network order.
struct [[gnu::packed]] EFI_DHCP4_HEADER {
  uint8_t OpCode;
  uint8_t HwType;
  uint8_t HwAddrLen;
  uint8_t Hops;
  uint32_t Xid;
  uint16_t Seconds;
  uint16_t Reserved;
  EFI_IPv4_ADDRESS ClientAddr;
  EFI_IPv4_ADDRESS YourAddr;
  EFI_IPv4_ADDRESS ServerAddr;
  EFI_IPv4_ADDRESS GatewayAddr;
  uint8_t ClientHwAddr[16];
  char ServerName[64];
  char BootFileName[128];
};
static_assert(sizeof(EFI_DHCP4_HEADER) == 236);

// Length leaves out Size and Length themselves, so Size must be at least Length + 8. With 60 bytes
// of options Length is 236 + 4 + 60 = 300 and Size at least 308.
struct [[gnu::packed]] EFI_DHCP4_PACKET {
  uint32_t Size;    // of the buffer that holds this record
  uint32_t Length;  // of the message, from its header to the end of its options
  struct [[gnu::packed]] {
    EFI_DHCP4_HEADER Header;
    uint32_t Magik;
    uint8_t Option[1];
  } Dhcp4;
};
static_assert(sizeof(EFI_DHCP4_PACKET) == 249);

struct EFI_DHCP4_PROTOCOL;

using EFI_DHCP4_CALLBACK = EFI_STATUS (*)(EFI_DHCP4_PROTOCOL* This, void* Context, EFI_DHCP4_STATE CurrentState,
                                          EFI_DHCP4_EVENT Dhcp4Event, EFI_DHCP4_PACKET* Packet,
                                          EFI_DHCP4_PACKET** NewPacket);

struct EFI_DHCP4_CONFIG_DATA {
  uint32_t DiscoverTryCount;
  // Must have DiscoverTryCount entries: three tries might use {4, 8, 16}. RequestTimeout pairs
  // with RequestTryCount in the same way.
  const uint32_t* DiscoverTimeout;  // seconds, one for each try
  uint32_t RequestTryCount;
  const uint32_t* RequestTimeout;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_DHCP4_CALLBACK Dhcp4Callback;
  void* CallbackContext;
  uint32_t OptionCount;
  EFI_DHCP4_PACKET_OPTION** OptionList;
};
static_assert(sizeof(EFI_DHCP4_CONFIG_DATA) == 72);

struct EFI_DHCP4_MODE_DATA {
  EFI_DHCP4_STATE State;
  EFI_DHCP4_CONFIG_DATA ConfigData;
  EFI_IPv4_ADDRESS ClientAddress;
  EFI_MAC_ADDRESS ClientMacAddress;
  EFI_IPv4_ADDRESS ServerAddress;
  EFI_IPv4_ADDRESS RouterAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  uint32_t LeaseTime;
  EFI_DHCP4_PACKET* ReplyPacket;
};
static_assert(sizeof(EFI_DHCP4_MODE_DATA) == 144 && offsetof(EFI_DHCP4_MODE_DATA, LeaseTime) == 128);

struct EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN;

struct EFI_DHCP4_PROTOCOL {
  static constexpr EFI_GUID Guid = "8A219718-4EF5-4761-91C8-C0F04BDA9E56"_guid;

  EFI_STATUS (*GetModeData)(EFI_DHCP4_PROTOCOL* This, EFI_DHCP4_MODE_DATA* Dhcp4ModeData);
  EFI_STATUS (*Configure)(EFI_DHCP4_PROTOCOL* This, const EFI_DHCP4_CONFIG_DATA* Dhcp4CfgData);
  // With a null event the call waits until the client is bound or has failed; otherwise it returns
  // early and the event is signalled.
  EFI_STATUS (*Start)(EFI_DHCP4_PROTOCOL* This, EFI_EVENT CompletionEvent);
  EFI_STATUS (*RenewRebind)(EFI_DHCP4_PROTOCOL* This, bool RebindRequest, EFI_EVENT CompletionEvent);
  EFI_STATUS (*Release)(EFI_DHCP4_PROTOCOL* This);
  EFI_STATUS (*Stop)(EFI_DHCP4_PROTOCOL* This);
  EFI_STATUS (*Build)(EFI_DHCP4_PROTOCOL* This, const EFI_DHCP4_PACKET* SeedPacket, uint32_t DeleteCount,
                      const uint8_t* DeleteList, uint32_t AppendCount, EFI_DHCP4_PACKET_OPTION** AppendList,
                      EFI_DHCP4_PACKET** NewPacket);
  EFI_STATUS (*TransmitReceive)(EFI_DHCP4_PROTOCOL* This, EFI_DHCP4_TRANSMIT_RECEIVE_TOKEN* Token);
  // Call it first with a count of zero to learn the number of options, then with an array of that
  // size. The pointers it stores lead into Packet, which must outlive them.
  EFI_STATUS (*Parse)(EFI_DHCP4_PROTOCOL* This, EFI_DHCP4_PACKET* Packet, uint32_t* OptionCount,
                      EFI_DHCP4_PACKET_OPTION** PacketOptionList);
};
static_assert(sizeof(EFI_DHCP4_PROTOCOL) == 72);
