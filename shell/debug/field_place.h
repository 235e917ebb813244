// Where a field lies in a little-endian structure, for the tables of the viewers.
#pragma once

#include "platform/base/bytes.h"

// As the standards write it: {7, 4}, or {8} for one bit.
struct BIT_RANGE {
  uint8_t High;
  uint8_t Low = High;

  constexpr uint64_t Of(uint64_t Register) const { return (Register & UINT64_MAX >> (63 - High)) >> Low; }
};

inline constexpr BIT_RANGE AllBits{63, 0};

struct PLACE {
  uint8_t Offset;
  uint8_t Size;
  BIT_RANGE Range = AllBits;

  constexpr PLACE Bits(uint8_t High, uint8_t Low) const { return {Offset, Size, {High, Low}}; }

  // None if it does not lie wholly within the bytes.
  std::optional<uint64_t> In(ByteView Data) const;
};

constexpr PLACE Byte(uint8_t Offset) { return {Offset, 1}; }
constexpr PLACE Word(uint8_t Offset) { return {Offset, 2}; }
constexpr PLACE Dword(uint8_t Offset) { return {Offset, 4}; }
constexpr PLACE Qword(uint8_t Offset) { return {Offset, 8}; }
constexpr PLACE Block(uint8_t Offset, uint8_t Size) { return {Offset, Size}; }
inline constexpr PLACE Nowhere{0, 0};
