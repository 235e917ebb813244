// The IPv4 protocol and the IPv4 configuration II protocol (UEFI 2.10, 28.3 and 28.5).
#pragma once

#include "platform/uefi/driver_model.h"
#include "platform/uefi/types.h"

// Gives the binary interface for sending and receiving IPv4 packets and for setting an interface's
// addresses. The service binding creates a child that carries the IPv4 protocol; the child is
// configured first, and then takes completion tokens for Transmit and Receive, whose events report
// the end of each operation. Addresses that belong to the interface as a whole go through the
// configuration II protocol, which moves untyped buffers labelled by a data type. The assertions
// hold the layouts to those of 64-bit firmware. Types that are only declared here are passed by
// pointer, so their layouts are not needed.
struct EFI_MANAGED_NETWORK_CONFIG_DATA;
struct EFI_SIMPLE_NETWORK_MODE;

// Adds nothing but the GUID, so the inherited members that create and destroy children keep their
// places.
struct EFI_IP4_SERVICE_BINDING_PROTOCOL : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "C51711E7-B4BF-404A-BFB8-0A048EF1FFE4"_guid;
};

struct EFI_IP4_CONFIG_DATA {
  uint8_t DefaultProtocol;
  // When set, received packets are not limited to those of DefaultProtocol.
  bool AcceptAnyProtocol;
  bool AcceptIcmpErrors;
  bool AcceptBroadcast;
  bool AcceptPromiscuous;
  // When set, the instance takes the interface's own address, and StationAddress and SubnetMask
  // are not used.
  bool UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  uint8_t TypeOfService;
  uint8_t TimeToLive;
  bool DoNotFragment;
  // When set, packets pass with their IP header supplied by the caller, and the driver does not
  // fragment them.
  bool RawData;
  uint32_t ReceiveTimeout;  // microseconds; 0 for no limit
  uint32_t TransmitTimeout;
};
static_assert(sizeof(EFI_IP4_CONFIG_DATA) == 28 && offsetof(EFI_IP4_CONFIG_DATA, ReceiveTimeout) == 20);

// A route matches when the destination ANDed with SubnetMask equals SubnetAddress. A gateway of
// zero marks a subnet that is reached directly.
struct EFI_IP4_ROUTE_TABLE {
  EFI_IPv4_ADDRESS SubnetAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS GatewayAddress;
};
static_assert(sizeof(EFI_IP4_ROUTE_TABLE) == 12);

struct EFI_IP4_ICMP_TYPE {
  uint8_t Type;
  uint8_t Code;
};

// The three tables are allocated for the caller, who frees each of them from pool after
// GetModeData; a count of zero means there is nothing to read.
struct EFI_IP4_MODE_DATA {
  bool IsStarted;
  uint32_t MaxPacketSize;
  EFI_IP4_CONFIG_DATA ConfigData;
  bool IsConfigured;
  uint32_t GroupCount;
  const EFI_IPv4_ADDRESS* GroupTable;
  uint32_t RouteCount;
  const EFI_IP4_ROUTE_TABLE* RouteTable;
  uint32_t IcmpTypeCount;
  const EFI_IP4_ICMP_TYPE* IcmpTypeList;
};
static_assert(sizeof(EFI_IP4_MODE_DATA) == 88 && offsetof(EFI_IP4_MODE_DATA, GroupTable) == 48);

// As on the wire: the 16-bit fields are in network byte order.
struct [[gnu::packed]] EFI_IP4_HEADER {
  // Bit-fields fill from the low bits on this little-endian target, so HeaderLength comes before
  // Version. A first byte of 0x45 gives Version 4 and HeaderLength 5, and 5 * 4 = 20 bytes of
  // header.
  uint8_t HeaderLength : 4;
  uint8_t Version : 4;
  uint8_t TypeOfService;
  uint16_t TotalLength;
  uint16_t Identification;
  // After the byte swap, the low 13 bits are the offset in units of 8 bytes and the high three are
  // flags: 0x20B9 has more fragments to come and an offset of 185 * 8 = 1480.
  uint16_t Fragmentation;
  uint8_t TimeToLive;
  uint8_t Protocol;
  uint16_t Checksum;
  EFI_IPv4_ADDRESS SourceAddress;
  EFI_IPv4_ADDRESS DestinationAddress;
};
static_assert(sizeof(EFI_IP4_HEADER) == 20);

struct EFI_IP4_FRAGMENT_DATA {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_IP4_FRAGMENT_DATA) == 16);

struct EFI_IP4_RECEIVE_DATA {
  EFI_TIME TimeStamp;
  // The driver lends the packet. Signal this once done with it, and touch neither the header, the
  // options nor the fragments afterwards.
  EFI_EVENT RecycleSignal;
  uint32_t HeaderLength;
  EFI_IP4_HEADER* Header;
  uint32_t OptionsLength;
  void* Options;
  uint32_t DataLength;
  uint32_t FragmentCount;
  // The structure already counts one entry: a packet of n fragments takes 64 + 16 * n bytes, so
  // three need 112.
  EFI_IP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP4_RECEIVE_DATA) == 80 && offsetof(EFI_IP4_RECEIVE_DATA, FragmentTable) == 64);

struct EFI_IP4_OVERRIDE_DATA {
  EFI_IPv4_ADDRESS SourceAddress;
  EFI_IPv4_ADDRESS GatewayAddress;
  uint8_t Protocol;
  uint8_t TypeOfService;
  uint8_t TimeToLive;
  bool DoNotFragment;
};
static_assert(sizeof(EFI_IP4_OVERRIDE_DATA) == 12);

struct EFI_IP4_TRANSMIT_DATA {
  EFI_IPv4_ADDRESS DestinationAddress;
  // Null keeps the configured values; otherwise the structure replaces them for this packet alone.
  const EFI_IP4_OVERRIDE_DATA* OverrideData;
  uint32_t OptionsLength;
  const void* OptionsBuffer;
  // Must equal the sum of the fragment lengths.
  uint32_t TotalDataLength;
  uint32_t FragmentCount;
  EFI_IP4_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP4_TRANSMIT_DATA) == 56 && offsetof(EFI_IP4_TRANSMIT_DATA, FragmentTable) == 40);

// The caller keeps the token and what it points to in place until Event is signalled, and only
// then reads Status. Receive fills in RxData, while Transmit reads TxData.
struct EFI_IP4_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_IP4_RECEIVE_DATA* RxData;
    EFI_IP4_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_IP4_COMPLETION_TOKEN) == 24);

struct EFI_IP4_PROTOCOL {
  static constexpr EFI_GUID Guid = "41D94CD2-35B6-455A-8258-D4E51334AADD"_guid;

  EFI_STATUS (*GetModeData)(EFI_IP4_PROTOCOL* This, EFI_IP4_MODE_DATA* Ip4ModeData,
                            EFI_MANAGED_NETWORK_CONFIG_DATA* MnpConfigData, EFI_SIMPLE_NETWORK_MODE* SnpModeData);
  // A null configuration resets the instance, which must then be configured again before it
  // carries traffic.
  EFI_STATUS (*Configure)(EFI_IP4_PROTOCOL* This, const EFI_IP4_CONFIG_DATA* IpConfigData);
  EFI_STATUS (*Groups)(EFI_IP4_PROTOCOL* This, bool JoinFlag, const EFI_IPv4_ADDRESS* GroupAddress);
  EFI_STATUS (*Routes)(EFI_IP4_PROTOCOL* This, bool DeleteRoute, const EFI_IPv4_ADDRESS* SubnetAddress,
                       const EFI_IPv4_ADDRESS* SubnetMask, const EFI_IPv4_ADDRESS* GatewayAddress);
  EFI_STATUS (*Transmit)(EFI_IP4_PROTOCOL* This, EFI_IP4_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Receive)(EFI_IP4_PROTOCOL* This, EFI_IP4_COMPLETION_TOKEN* Token);
  // A null Token cancels everything that is pending.
  EFI_STATUS (*Cancel)(EFI_IP4_PROTOCOL* This, EFI_IP4_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Poll)(EFI_IP4_PROTOCOL* This);
};
static_assert(sizeof(EFI_IP4_PROTOCOL) == 64);

enum EFI_IP4_CONFIG2_DATA_TYPE : uint32_t {
  Ip4Config2DataTypeInterfaceInfo,
  Ip4Config2DataTypePolicy,
  Ip4Config2DataTypeManualAddress,
  Ip4Config2DataTypeGateway,
  Ip4Config2DataTypeDnsServer,
  // A bound for checks, not a type of data.
  Ip4Config2DataTypeMaximum,
};

inline constexpr size_t EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE = 32;

struct EFI_IP4_CONFIG2_INTERFACE_INFO {
  char16_t Name[EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE];
  uint8_t IfType;
  // How many bytes of HwAddress count, such as 6 for Ethernet; the array itself is larger.
  uint32_t HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  uint32_t RouteTableSize;
  EFI_IP4_ROUTE_TABLE* RouteTable;
};
static_assert(sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO) == 128);
static_assert(offsetof(EFI_IP4_CONFIG2_INTERFACE_INFO, StationAddress) == 104);

// The manual address and the gateway can be set only under the static policy, so set the policy
// first.
enum EFI_IP4_CONFIG2_POLICY : uint32_t { Ip4Config2PolicyStatic, Ip4Config2PolicyDhcp, Ip4Config2PolicyMax };

struct EFI_IP4_CONFIG2_MANUAL_ADDRESS {
  EFI_IPv4_ADDRESS Address;
  EFI_IPv4_ADDRESS SubnetMask;
};
static_assert(sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS) == 8);

struct EFI_IP4_CONFIG2_PROTOCOL {
  static constexpr EFI_GUID Guid = "5B446ED1-E30B-4FAA-871A-3654ECA36080"_guid;

  // EFI_NOT_READY means that the change is still under way; a registered event tells when the data
  // has changed.
  EFI_STATUS (*SetData)(EFI_IP4_CONFIG2_PROTOCOL* This, EFI_IP4_CONFIG2_DATA_TYPE DataType, size_t DataSize,
                        const void* Data);
  // DataSize holds the room on entry and the size needed on return, so a first call with 0 sizes
  // the buffer.
  EFI_STATUS (*GetData)(EFI_IP4_CONFIG2_PROTOCOL* This, EFI_IP4_CONFIG2_DATA_TYPE DataType, size_t* DataSize,
                        void* Data);
  EFI_STATUS (*RegisterDataNotify)(EFI_IP4_CONFIG2_PROTOCOL* This, EFI_IP4_CONFIG2_DATA_TYPE DataType, EFI_EVENT Event);
  EFI_STATUS (*UnregisterDataNotify)(EFI_IP4_CONFIG2_PROTOCOL* This, EFI_IP4_CONFIG2_DATA_TYPE DataType,
                                     EFI_EVENT Event);
};
static_assert(sizeof(EFI_IP4_CONFIG2_PROTOCOL) == 32);
