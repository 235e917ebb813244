#include "network/iscsi/session/text.h"

#include <algorithm>

#include "network/common/address.h"
#include "network/common/controller.h"
#include "platform/base/format.h"

namespace {

using LunGroups = std::array<BigEndian<uint16_t>, 4>;
constexpr size_t MaxGroupDigits = 4;

}  // namespace

Result<String> FormatDashedMacString(ByteView Mac, uint16_t VlanId) {
  String Text;
  for (uint8_t Byte : Mac) TRY(AppendFormat(Text, Text.empty() ? "%02x" : "-%02x", Byte));
  if (VlanId != 0) TRY(AppendFormat(Text, "\\%04x", VlanId));
  return Text;
}

Result<String> FormatDashedMacString(EFI_HANDLE Controller) {
  auto Mac = TRY(ReadNicMacAddress(Controller));
  return FormatDashedMacString(Mac.View(), FindVlanIdInPath(Controller));
}

Result<EFI_IPv4_ADDRESS> ParseIpv4AsciiText(AsciiView Text) {
  if (std::count(Text.begin(), Text.end(), '.') != 3) return EFI_INVALID_PARAMETER;
  return ParseIpv4UnicodeText(TRY(Format("%a.", Text)));  // the dot ends the last number, an empty one too
}

Result<ISCSI_LUN> ParseLunText(AsciiView Text) {
  LunGroups Groups{};
  for (auto& Group : Groups) {
    if (Text.empty()) break;
    AsciiView Digits = TakeField(Text, '-');
    if (Digits.size() > MaxGroupDigits) return EFI_INVALID_PARAMETER;
    Group = static_cast<uint16_t>(TRY(ParseUnsigned(Digits, 16)));
  }
  if (!Text.empty()) return EFI_INVALID_PARAMETER;
  return std::bit_cast<ISCSI_LUN>(Groups);
}

void FormatLunText(const ISCSI_LUN& Lun, std::span<char16_t> Buffer) {
  auto [First, Second, Third, Fourth] = std::bit_cast<LunGroups>(Lun);
  StringView Text = FormatInto(Buffer, "%x-%x-%x-%x", First, Second, Third, Fourth);
  while (Text.ends_with(u"-0")) Text.remove_suffix(2);
  Wipe(WritableBytesOf(Buffer).subspan(BytesOf(Text).size()));
}

Result<> CheckIscsiNameSyntax(std::span<char> Name) {
  for (char& Character : Name) Character = ToLower(Character);
  AsciiView Text{Name.data(), Name.size()};
  bool HasOnlyNameCharacters = Text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.:") == NotFound;
  return HasOnlyNameCharacters && Text.starts_with("iqn.") ? EFI_SUCCESS : EFI_PROTOCOL_ERROR;
}
