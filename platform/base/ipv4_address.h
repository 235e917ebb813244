// The rules of IPv4 addresses. Calculations take an address as a number in host order.
#pragma once

#include "platform/base/bytes.h"

inline constexpr uint32_t LimitedBroadcast = 0xFFFFFFFF;  // 255.255.255.255

constexpr uint32_t ToNumber(EFI_IPv4_ADDRESS Address) { return std::byteswap(std::bit_cast<uint32_t>(Address)); }
constexpr EFI_IPv4_ADDRESS ToAddress(uint32_t Number) { return std::bit_cast<EFI_IPv4_ADDRESS>(std::byteswap(Number)); }

enum class IPV4_CLASS { A = 1, B, C, D, E };

constexpr IPV4_CLASS ClassifyIpv4Address(uint32_t Address) {
  int LeadingOnes = std::countl_one(Address);
  return LeadingOnes < 4 ? static_cast<IPV4_CLASS>(LeadingOnes + 1) : IPV4_CLASS::E;
}

// Neither "no address" nor "every address".
constexpr bool IsSingleAddress(uint32_t Address) { return Address != 0 && Address != LimitedBroadcast; }
constexpr bool IsMulticast(uint32_t Address) { return ClassifyIpv4Address(Address) == IPV4_CLASS::D; }
constexpr bool IsHostClass(uint32_t Address) { return ClassifyIpv4Address(Address) <= IPV4_CLASS::C; }

// The length of a mask's prefix; none for a mask with a gap in it.
constexpr std::optional<int> CountMaskBits(uint32_t Mask) {
  if (std::countl_one(Mask) != std::popcount(Mask)) return std::nullopt;
  return std::popcount(Mask);
}

// Whether a host can have this address: it is neither its subnet's own nor a broadcast. A subnet of two addresses has
// no use for those (RFC 3021).
constexpr bool CheckIpv4Unicast(uint32_t Address, uint32_t Mask) {
  constexpr uint32_t PointToPointMask = 0xFFFFFFFE;
  if (!IsSingleAddress(Address)) return false;
  uint32_t HostPart = Address & ~Mask;
  return Mask == PointToPointMask || (HostPart != 0 && HostPart != ~Mask);
}
