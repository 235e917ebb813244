// All that differs between a ping over IPv4 and one over IPv6.
#pragma once

#include "platform/base/address_text.h"
#include "platform/base/internet.h"
#include "platform/base/ipv4_address.h"
#include "platform/uefi/ip4.h"
#include "platform/uefi/ip6.h"

inline constexpr uint8_t PingHopLimit = 128;

struct IP4_STACK {
  using Address = EFI_IPv4_ADDRESS;
  using Binding = EFI_IP4_SERVICE_BINDING_PROTOCOL;
  using Protocol = EFI_IP4_PROTOCOL;
  using Config = EFI_IP4_CONFIG2_PROTOCOL;
  using InterfaceInfo = EFI_IP4_CONFIG2_INTERFACE_INFO;
  using Token = EFI_IP4_COMPLETION_TOKEN;
  using TransmitData = EFI_IP4_TRANSMIT_DATA;

  static constexpr auto InterfaceInfoType = Ip4Config2DataTypeInterfaceInfo;
  static constexpr auto Parse = ParseWholeIpv4Address;
  static constexpr uint8_t EchoRequest = 8;
  static constexpr uint8_t EchoReply = 0;

  // RFC 3927, 2.1.
  static bool IsLinkLocal(Address Host) {
    return Host.Addr[0] == 169 && Host.Addr[1] == 254 && Host.Addr[2] != 0 && Host.Addr[2] != 255;
  }
  static bool IsMulticast(Address Host) { return ::IsMulticast(ToNumber(Host)); }

  static auto AddressesOf(const InterfaceInfo& Info) { return std::span{&Info.StationAddress, 1}; }
  static Address AddressIn(Address Entry) { return Entry; }

  // The source has only chosen the interface, whose default address it is.
  static EFI_IP4_CONFIG_DATA Settings(Address /*Source*/, Address /*Target*/) {
    return {.DefaultProtocol = INTERNET_HEADER::Icmp,
            .AcceptIcmpErrors = true,
            .UseDefaultAddress = true,
            .TimeToLive = PingHopLimit};
  }

  static uint16_t ChecksumFor(ByteView Message) { return InternetChecksum(Message); }

  static TransmitData Describe(ByteSpan Message, Address Target) {
    auto Size = static_cast<uint32_t>(Message.size());
    return {.DestinationAddress = Target,
            .TotalDataLength = Size,
            .FragmentCount = 1,
            .FragmentTable = {{Size, Message.data()}}};
  }

  static bool CarriesIcmp(const EFI_IP4_HEADER& Header) { return Header.Protocol == INTERNET_HEADER::Icmp; }
  static uint8_t HopLimitIn(const EFI_IP4_HEADER& Header) { return Header.TimeToLive; }
};

// RFC 4291, 2.5.6.
inline bool IsIpv6LinkLocalAddress(const EFI_IPv6_ADDRESS& Host) {
  constexpr uint8_t Prefix[8] = {0xFE, 0x80};
  return EqualBytes(BytesOf(Host).first(sizeof Prefix), Prefix);
}

struct IP6_STACK {
  using Address = EFI_IPv6_ADDRESS;
  using Binding = EFI_IP6_SERVICE_BINDING_PROTOCOL;
  using Protocol = EFI_IP6_PROTOCOL;
  using Config = EFI_IP6_CONFIG_PROTOCOL;
  using InterfaceInfo = EFI_IP6_CONFIG_INTERFACE_INFO;
  using Token = EFI_IP6_COMPLETION_TOKEN;
  using TransmitData = EFI_IP6_TRANSMIT_DATA;

  static constexpr auto InterfaceInfoType = Ip6ConfigDataTypeInterfaceInfo;
  static constexpr auto Parse = ParseWholeIpv6Address;
  static constexpr uint8_t EchoRequest = 128;
  static constexpr uint8_t EchoReply = 129;
  static constexpr uint8_t Icmp6Protocol = 58;

  static constexpr auto IsLinkLocal = IsIpv6LinkLocalAddress;
  static bool IsMulticast(const Address& Host) { return Host.Addr[0] == 0xFF; }

  static auto AddressesOf(const InterfaceInfo& Info) { return std::span{Info.AddressInfo, Info.AddressInfoCount}; }
  static Address AddressIn(const EFI_IP6_ADDRESS_INFO& Entry) { return Entry.Address; }

  static EFI_IP6_CONFIG_DATA Settings(const Address& Source, const Address& Target) {
    return {.DefaultProtocol = Icmp6Protocol,
            .AcceptIcmpErrors = true,
            .DestinationAddress = Target,
            .StationAddress = Source,
            .HopLimit = PingHopLimit};
  }

  // It covers the addresses too, so the driver fills it in.
  static uint16_t ChecksumFor(ByteView) { return 0; }

  static TransmitData Describe(ByteSpan Message, const Address& /*Target*/) {
    auto Size = static_cast<uint32_t>(Message.size());
    return {.DataLength = Size, .FragmentCount = 1, .FragmentTable = {{Size, Message.data()}}};
  }

  static bool CarriesIcmp(const EFI_IP6_HEADER& Header) { return Header.NextHeader == Icmp6Protocol; }
  static uint8_t HopLimitIn(const EFI_IP6_HEADER& Header) { return Header.HopLimit; }
};
