// IPv4 addresses as the dotted-decimal text of the drivers' forms.
#pragma once

#include "platform/base/ipv4_address.h"

// "255.255.255.255" and its terminator.
inline constexpr size_t Ipv4TextSize = 16;

StringView FormatIpv4Address(EFI_IPv4_ADDRESS Address, std::span<char16_t> Buffer);

// An address as a user types it into a form: four numbers with dots between them. An empty number is 0, and a dot may
// follow the last. Anything else is EFI_INVALID_PARAMETER.
Result<EFI_IPv4_ADDRESS> ParseIpv4UnicodeText(StringView Text);
