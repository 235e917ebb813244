// Huffman codes whose words are no longer than the UEFI compression format allows.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/uefi/decompress.h"

struct HUFFMAN_CODE {
  // Where fewer than two symbols are in use, no word has any bits.
  std::optional<uint16_t> OnlySymbol;
  std::array<uint8_t, Compression::Symbols.Size> Lengths{};
  std::array<uint16_t, Compression::Symbols.Size> Words{};
  size_t Count = 0;  // of the symbols up to the last that has a word
};

// The frequencies must sum to less than 65,536.
HUFFMAN_CODE BuildHuffmanCode(std::span<const uint16_t> Frequencies);
