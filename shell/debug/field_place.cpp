// Reads a field from its place.
#include "shell/debug/field_place.h"

std::optional<uint64_t> PLACE::In(ByteView Data) const {
  auto Content = SliceAt(Data, Offset, Size);
  if (!Content) return std::nullopt;
  uint64_t Value = 0;
  CopyBytes(WritableBytesOf(Value), *Content);
  return Range.Of(Value);
}
