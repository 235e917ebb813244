// The IPv6 protocol and the IPv6 configuration protocol, as far as ping uses them (UEFI 2.10, 28.6 and 28.7).
#pragma once

#include "platform/uefi/driver_model.h"
#include "platform/uefi/types.h"

// Gives the binary interface for IPv6 traffic and for reading or setting an interface's IPv6
// addresses. As with IPv4, a service binding creates the child, Configure prepares it, and
// Transmit and Receive then finish through the event in a token. The configuration protocol works
// apart from any child and labels untyped buffers with a data type. Types that are only declared
// can be passed as pointers, but their members cannot be read or their arrays indexed.
struct EFI_IP6_MODE_DATA;
struct EFI_IP6_OVERRIDE_DATA;
struct EFI_IP6_ROUTE_TABLE;
struct EFI_MANAGED_NETWORK_CONFIG_DATA;
struct EFI_SIMPLE_NETWORK_MODE;

struct EFI_IP6_SERVICE_BINDING_PROTOCOL : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID Guid = "EC835DD3-FE0F-617B-A621-B350C3E13388"_guid;
};

struct EFI_IP6_CONFIG_DATA {
  uint8_t DefaultProtocol;
  bool AcceptAnyProtocol;
  bool AcceptIcmpErrors;
  bool AcceptPromiscuous;
  // All zeros leaves the remote end open, so that each packet names its own destination.
  EFI_IPv6_ADDRESS DestinationAddress;
  // All zeros leaves the choice of source address to the driver.
  EFI_IPv6_ADDRESS StationAddress;
  uint8_t TrafficClass;
  uint8_t HopLimit;
  // The bytes before it end at 4 + 16 + 16 + 2 = 38, and two of padding bring it to 40.
  uint32_t FlowLabel;
  uint32_t ReceiveTimeout;
  uint32_t TransmitTimeout;
};
static_assert(sizeof(EFI_IP6_CONFIG_DATA) == 52 && offsetof(EFI_IP6_CONFIG_DATA, FlowLabel) == 40);

struct [[gnu::packed]] EFI_IP6_HEADER {
  // Low bits come first, so each pair of nibbles is declared in reverse of its order on the wire.
  // Bytes 6A BC give Version 6, TrafficClassH 0xA, TrafficClassL 0xB and FlowLabelH 0xC, and so a
  // traffic class of 0xAB.
  uint8_t TrafficClassH : 4;
  uint8_t Version : 4;
  uint8_t FlowLabelH : 4;
  uint8_t TrafficClassL : 4;
  // In network byte order, like PayloadLength. The 20-bit label is FlowLabelH << 16 plus this
  // after the swap.
  uint16_t FlowLabelL;
  // Leaves out these 40 bytes of header but counts any extension headers.
  uint16_t PayloadLength;
  uint8_t NextHeader;
  uint8_t HopLimit;
  EFI_IPv6_ADDRESS SourceAddress;
  EFI_IPv6_ADDRESS DestinationAddress;
};
static_assert(sizeof(EFI_IP6_HEADER) == 40);

struct EFI_IP6_FRAGMENT_DATA {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_IP6_FRAGMENT_DATA) == 16);

struct EFI_IP6_RECEIVE_DATA {
  EFI_TIME TimeStamp;
  // To be signalled when the caller has finished with the packet, whose memory belongs to the
  // driver.
  EFI_EVENT RecycleSignal;
  // Covers extension headers too, so it can exceed 40.
  uint32_t HeaderLength;
  EFI_IP6_HEADER* Header;
  uint32_t DataLength;
  uint32_t FragmentCount;
  // A packet of n fragments takes 48 + 16 * n bytes: four need 112.
  EFI_IP6_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP6_RECEIVE_DATA) == 64 && offsetof(EFI_IP6_RECEIVE_DATA, FragmentTable) == 48);

struct EFI_IP6_TRANSMIT_DATA {
  EFI_IPv6_ADDRESS DestinationAddress;
  const EFI_IP6_OVERRIDE_DATA* OverrideData;
  uint32_t ExtHdrsLength;
  const void* ExtHdrs;
  // Names the first header in ExtHdrs, and is ignored when there are none.
  uint8_t NextHeader;
  uint32_t DataLength;
  uint32_t FragmentCount;
  // Allocate 56 + 16 * n bytes: three fragments need 104, as one is already in the structure.
  EFI_IP6_FRAGMENT_DATA FragmentTable[1];  // FragmentCount of them
};
static_assert(sizeof(EFI_IP6_TRANSMIT_DATA) == 72 && offsetof(EFI_IP6_TRANSMIT_DATA, FragmentTable) == 56);

// Must stay in place until Event is signalled; Status holds the result from then on.
struct EFI_IP6_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  union {
    EFI_IP6_RECEIVE_DATA* RxData;
    EFI_IP6_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_IP6_COMPLETION_TOKEN) == 24);

struct EFI_IP6_PROTOCOL {
  static constexpr EFI_GUID Guid = "2C8759D5-5C2D-66EF-925F-B66C101957E2"_guid;

  EFI_STATUS (*GetModeData)(EFI_IP6_PROTOCOL* This, EFI_IP6_MODE_DATA* Ip6ModeData,
                            EFI_MANAGED_NETWORK_CONFIG_DATA* MnpConfigData, EFI_SIMPLE_NETWORK_MODE* SnpModeData);
  // A null configuration resets the instance.
  EFI_STATUS (*Configure)(EFI_IP6_PROTOCOL* This, const EFI_IP6_CONFIG_DATA* Ip6ConfigData);
  EFI_STATUS (*Groups)(EFI_IP6_PROTOCOL* This, bool JoinFlag, const EFI_IPv6_ADDRESS* GroupAddress);
  EFI_STATUS (*Routes)(EFI_IP6_PROTOCOL* This, bool DeleteRoute, const EFI_IPv6_ADDRESS* Destination,
                       uint8_t PrefixLength, const EFI_IPv6_ADDRESS* GatewayAddress);
  // Timeout is in units of 100 ns, and 0 makes the entry permanent. Override lets it replace an
  // entry that already exists for the address.
  EFI_STATUS (*Neighbors)(EFI_IP6_PROTOCOL* This, bool DeleteFlag, const EFI_IPv6_ADDRESS* TargetIp6Address,
                          const EFI_MAC_ADDRESS* TargetLinkAddress, uint32_t Timeout, bool Override);
  EFI_STATUS (*Transmit)(EFI_IP6_PROTOCOL* This, EFI_IP6_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Receive)(EFI_IP6_PROTOCOL* This, EFI_IP6_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Cancel)(EFI_IP6_PROTOCOL* This, EFI_IP6_COMPLETION_TOKEN* Token);
  EFI_STATUS (*Poll)(EFI_IP6_PROTOCOL* This);
};
static_assert(sizeof(EFI_IP6_PROTOCOL) == 72);

// The numbers differ from those of IPv4: the policy is 2 here and 1 there, the gateway 5 and 3. A
// value of one enumeration must not reach the other protocol.
enum EFI_IP6_CONFIG_DATA_TYPE : uint32_t {
  Ip6ConfigDataTypeInterfaceInfo,
  Ip6ConfigDataTypeAltInterfaceId,
  Ip6ConfigDataTypePolicy,
  Ip6ConfigDataTypeDupAddrDetectTransmits,
  Ip6ConfigDataTypeManualAddress,
  Ip6ConfigDataTypeGateway,
  Ip6ConfigDataTypeDnsServer,
  Ip6ConfigDataTypeMaximum,
};

// Byte-aligned and unpadded, so the entries of an array are 17 bytes apart.
struct EFI_IP6_ADDRESS_INFO {
  EFI_IPv6_ADDRESS Address;
  uint8_t PrefixLength;
};
static_assert(sizeof(EFI_IP6_ADDRESS_INFO) == 17);

struct EFI_IP6_CONFIG_INTERFACE_INFO {
  char16_t Name[32];
  uint8_t IfType;
  uint32_t HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  // Counts entries, not bytes: two addresses take 34 bytes at AddressInfo.
  uint32_t AddressInfoCount;
  EFI_IP6_ADDRESS_INFO* AddressInfo;
  uint32_t RouteCount;
  EFI_IP6_ROUTE_TABLE* RouteTable;
};
static_assert(sizeof(EFI_IP6_CONFIG_INTERFACE_INFO) == 136 &&
              offsetof(EFI_IP6_CONFIG_INTERFACE_INFO, AddressInfo) == 112);

struct EFI_IP6_CONFIG_PROTOCOL {
  static constexpr EFI_GUID Guid = "937FE521-95AE-4D1A-8929-48BCD90AD31A"_guid;

  EFI_STATUS (*SetData)(EFI_IP6_CONFIG_PROTOCOL* This, EFI_IP6_CONFIG_DATA_TYPE DataType, size_t DataSize,
                        const void* Data);
  // DataSize is the room on entry and the size needed on return; call again with a larger buffer
  // on EFI_BUFFER_TOO_SMALL.
  EFI_STATUS (*GetData)(EFI_IP6_CONFIG_PROTOCOL* This, EFI_IP6_CONFIG_DATA_TYPE DataType, size_t* DataSize, void* Data);
  EFI_STATUS (*RegisterDataNotify)(EFI_IP6_CONFIG_PROTOCOL* This, EFI_IP6_CONFIG_DATA_TYPE DataType, EFI_EVENT Event);
  // Takes the same type and event as the registration; unregister before closing the event.
  EFI_STATUS (*UnregisterDataNotify)(EFI_IP6_CONFIG_PROTOCOL* This, EFI_IP6_CONFIG_DATA_TYPE DataType, EFI_EVENT Event);
};
static_assert(sizeof(EFI_IP6_CONFIG_PROTOCOL) == 32);
