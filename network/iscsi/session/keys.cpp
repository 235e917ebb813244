/*
 * Splits the text of a login into key and value views, hands them out by key, and writes such
 * pairs into an outgoing segment. The Take methods remove what they return, so an empty list tells
 * the caller that it has dealt with every pair. The pairs point into the parsed text, which must
 * outlive the list.
 */
#include "network/iscsi/session/keys.h"

#include "platform/base/format.h"

Result<KeyValueList> KeyValueList::ParseKeyValueList(ByteView Text) {
  KeyValueList List;
  for (AsciiView Rest{reinterpret_cast<const char*>(Text.data()), Text.size()}; !Rest.empty();) {
    AsciiView Pair = TakeField(Rest, '\0');
    if (Pair.empty()) continue;  // padding that was counted as data
    if (!Pair.contains('=')) return EFI_PROTOCOL_ERROR;
    // Only the first '=' splits the pair, so "A=b=c" has the key "A" and the value "b=c".
    AsciiView Key = TakeField(Pair, '=');
    TRY(List.Pairs.Append({Key, Pair}));
  }
  return List;
}

const KeyValueList::PAIR* KeyValueList::Find(AsciiView Key) const {
  return Pairs.FindIf([Key](const PAIR& Pair) { return Pair.Key == Key; });
}

std::optional<AsciiView> KeyValueList::TakeKeyValue(AsciiView Key) {
  const PAIR* Found = Find(Key);
  if (!Found) return std::nullopt;
  return Pairs.Take(Found - Pairs.data()).Value;
}

Result<AsciiView> KeyValueList::TakeRequired(AsciiView Key) {
  if (auto Value = TakeKeyValue(Key)) return *Value;
  return EFI_PROTOCOL_ERROR;
}

Result<uint32_t> KeyValueList::TakeNumber(AsciiView Key, uint32_t Least, uint32_t Most) {
  AsciiView Digits = TRY(TakeRequired(Key));
  unsigned Base = SkipHexPrefix(Digits) ? 16 : 10;
  auto Number = ParseUnsigned(Digits, Base);
  // Most is at most UINT32_MAX, so a number that passes loses nothing in the cast below.
  if (!Number || *Number < Least || *Number > Most) return EFI_PROTOCOL_ERROR;
  return static_cast<uint32_t>(*Number);
}

Result<> AppendKeyValueToPdu(Bytes& Segment, AsciiView Key, AsciiView Value) {
  TRY(Segment.AppendAll(BytesOf(Key)));
  TRY(Segment.Append('='));
  TRY(Segment.AppendAll(BytesOf(Value)));
  return Segment.Append('\0');
}

Result<> AppendKeyValueToPdu(Bytes& Segment, AsciiView Key, uint32_t Number) {
  return AppendKeyValueToPdu(Segment, Key, TRY(FormatAscii("%u", Number)));
}

bool SkipHexPrefix(AsciiView& Value) {
  bool IsThere = Value.starts_with("0x") || Value.starts_with("0X");
  if (IsThere) Value.remove_prefix(2);
  return IsThere;
}
