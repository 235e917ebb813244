// IPv4 addresses as text.
#include "network/common/address.h"

#include "platform/base/format.h"

StringView FormatIpv4Address(EFI_IPv4_ADDRESS Address, std::span<char16_t> Buffer) {
  auto [First, Second, Third, Fourth] = Address.Addr;
  return FormatInto(Buffer, "%d.%d.%d.%d", First, Second, Third, Fourth);
}

Result<EFI_IPv4_ADDRESS> ParseIpv4UnicodeText(StringView Text) {
  EFI_IPv4_ADDRESS Address;
  for (uint8_t& Part : Address.Addr) {
    if (Text.empty()) return EFI_INVALID_PARAMETER;
    StringView Digits = TakeField(Text, u'.');
    uint64_t Value = Digits.empty() ? 0 : TRY(ParseUnsigned(Digits));
    if (Value > UINT8_MAX) return EFI_INVALID_PARAMETER;
    Part = static_cast<uint8_t>(Value);
  }
  if (!Text.empty()) return EFI_INVALID_PARAMETER;
  return Address;
}
