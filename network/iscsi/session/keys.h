// The text of a login: pairs of "key=value", each ended by a NUL (RFC 3720, 5.1).
#pragma once

#include "platform/base/bytes.h"

// Its keys and values are views of the text that it was parsed from.
class KeyValueList {
 public:
  // A pair without '=' is EFI_PROTOCOL_ERROR.
  static Result<KeyValueList> ParseKeyValueList(ByteView Text);

  // Each removes the first pair with this key. To the last two, a missing key or an unfit value is EFI_PROTOCOL_ERROR.
  std::optional<AsciiView> TakeKeyValue(AsciiView Key);
  Result<AsciiView> TakeRequired(AsciiView Key);
  Result<uint32_t> TakeNumber(AsciiView Key, uint32_t Least = 0, uint32_t Most = UINT32_MAX);

  bool Has(AsciiView Key) const { return Find(Key) != nullptr; }
  bool empty() const { return Pairs.empty(); }

 private:
  struct PAIR {
    AsciiView Key;
    AsciiView Value;
  };

  const PAIR* Find(AsciiView Key) const;

  Vector<PAIR> Pairs;
};

Result<> AppendKeyValueToPdu(Bytes& Segment, AsciiView Key, AsciiView Value);
Result<> AppendKeyValueToPdu(Bytes& Segment, AsciiView Key, uint32_t Number);

// Takes "0x" or "0X" off the front of a value, and says whether it was there.
bool SkipHexPrefix(AsciiView& Value);
