// Network addresses from text. Each parser takes the whole text, or answers EFI_INVALID_PARAMETER.
#pragma once

#include "platform/base/bytes.h"

// "192.168.0.1"
Result<EFI_IPv4_ADDRESS> ParseWholeIpv4Address(StringView Text);

// "fe80::1": one "::" may stand for a run of zero groups (RFC 4291, 2.2).
Result<EFI_IPv6_ADDRESS> ParseWholeIpv6Address(StringView Text);

// Fills Parts with the numbers that Text holds between its separators, of which there must be just so many.
template <class Part>
Result<> ParseAddressParts(StringView Text, char16_t Separator, unsigned Base, std::span<Part> Parts) {
  if (Text.ends_with(Separator)) return EFI_INVALID_PARAMETER;
  for (Part& Each : Parts) {
    uint64_t Value = TRY(ParseUnsigned(TakeField(Text, Separator), Base));
    if (Value >> 8 * sizeof(Part)) return EFI_INVALID_PARAMETER;
    Each = static_cast<uint16_t>(Value);
  }
  return Text.empty() ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}
