// Parsing IPv4 and IPv6 addresses.
#include "platform/base/address_text.h"

#include <algorithm>

Result<EFI_IPv4_ADDRESS> ParseWholeIpv4Address(StringView Text) {
  EFI_IPv4_ADDRESS Address;
  TRY(ParseAddressParts<uint8_t>(Text, u'.', 10, Address.Addr));
  return Address;
}

Result<EFI_IPv6_ADDRESS> ParseWholeIpv6Address(StringView Text) {
  BigEndian<uint16_t> Storage[8];
  std::span<BigEndian<uint16_t>> Groups = Storage;
  auto CountGroups = [](StringView Text) -> size_t { return Text.empty() ? 0 : std::ranges::count(Text, u':') + 1; };
  if (size_t Gap = Text.find(u"::"); Gap != NotFound) {
    StringView Before = Text.substr(0, Gap);
    StringView After = Text.substr(Gap + 2);
    if (CountGroups(Before) + CountGroups(After) >= Groups.size()) return EFI_INVALID_PARAMETER;
    TRY(ParseAddressParts(Before, u':', 16, Groups.first(CountGroups(Before))));
    TRY(ParseAddressParts(After, u':', 16, Groups.last(CountGroups(After))));
  } else {
    TRY(ParseAddressParts(Text, u':', 16, Groups));
  }
  return std::bit_cast<EFI_IPv6_ADDRESS>(Storage);
}
