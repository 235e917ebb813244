// Writing the pieces of a configuration string.
#include "platform/base/config_string.h"

#include "platform/base/format.h"

namespace {

Result<> AppendByte(String& Text, uint8_t Byte) {
  constexpr StringView Digits = u"0123456789abcdef";
  TRY(Text.Append(Digits[Byte / Digits.size()]));
  return Text.Append(Digits[Byte % Digits.size()]);
}

}  // namespace

Result<> AppendConfigBytes(String& Text, ByteView Data) {
  for (uint8_t Byte : Data) TRY(AppendByte(Text, Byte));
  return {};
}

Result<> AppendConfigNumber(String& Text, ByteView Number) {
  for (size_t Index = Number.size(); Index-- > 0;) TRY(AppendByte(Text, Number[Index]));
  return {};
}

Result<String> FormatConfigHeader(const EFI_GUID& Guid, StringView Name, ByteView Path) {
  auto Header = TRY(String::From(u"GUID="));
  TRY(AppendConfigBytes(Header, BytesOf(Guid)));
  TRY(Header.Append(u"&NAME="));
  for (char16_t Character : Name) TRY(AppendConfigNumber(Header, BytesOf(Character)));
  TRY(Header.Append(u"&PATH="));
  TRY(AppendConfigBytes(Header, Path));
  return Header;
}

Result<String> FormatBlockRequest(StringView Header, size_t Size) {
  return Format("%s&OFFSET=0&WIDTH=%016LX", Header, Size);
}
