// The texts in which users, DHCP servers and targets name addresses, LUNs and iSCSI nodes.
#pragma once

#include <array>

#include "platform/base/bytes.h"

using ISCSI_LUN = std::array<uint8_t, 8>;  // four big-endian groups of 16 bits

// "52-54-00-12-34-56", or "52-54-00-12-34-56\0005" under VLAN 5.
Result<String> FormatDashedMacString(ByteView Mac, uint16_t VlanId);
Result<String> FormatDashedMacString(EFI_HANDLE Controller);

// Four numbers with dots between them, of which an empty one is 0. Anything else is EFI_INVALID_PARAMETER.
Result<EFI_IPv4_ADDRESS> ParseIpv4AsciiText(AsciiView Text);

// "4186-9": up to four groups of one to four hex digits (RFC 4173, 5). Anything else is EFI_INVALID_PARAMETER.
Result<ISCSI_LUN> ParseLunText(AsciiView Text);
void FormatLunText(const ISCSI_LUN& Lun, std::span<char16_t> Buffer);

// Brings the name to lower case. All but a name of the "iqn." form is EFI_PROTOCOL_ERROR.
Result<> CheckIscsiNameSyntax(std::span<char> Name);
