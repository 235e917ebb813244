// The checksum of firmware tables, whose bytes sum to zero.
#pragma once

#include "platform/base/bytes.h"

// What must be added to one byte of a table for that; zero if it holds already.
constexpr uint8_t BalancingByte(ByteView Table) {
  uint8_t Balance = 0;
  for (uint8_t Byte : Table) Balance -= Byte;
  return Balance;
}
