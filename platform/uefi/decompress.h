// The UEFI compression format and the protocol that reads it (UEFI 2.10, chapter 19).
#pragma once

#include "platform/uefi/types.h"

struct EFI_COMPRESSED_HEADER {
  uint32_t CompressedSize;  // of what follows
  uint32_t OriginalSize;
};

// The stream is a row of blocks. Each has three Huffman codes: for literals and match lengths (the symbols), for the
// bit lengths of distances, and for the lengths of the first code's words.
namespace Compression {
inline constexpr size_t WindowSize = 8192;
inline constexpr size_t ShortestMatch = 3;
inline constexpr size_t LongestMatch = 256;
inline constexpr size_t FirstMatchSymbol = 256;
inline constexpr unsigned LongestWord = 16;
inline constexpr unsigned BlockSizeBits = 16;

struct ALPHABET {
  size_t Size;
  unsigned CountBits;
  size_t ZeroRunAt = 0;  // before this entry of the table, two bits count the zero lengths that are left out
};
inline constexpr ALPHABET Symbols{510, 9};
inline constexpr ALPHABET Distances{14, 4};
inline constexpr ALPHABET WordLengths{19, 5, 3};

// The first three word-length symbols stand for runs of zeros: the shortest run, and the bits that add to it.
struct ZERO_RUN {
  size_t Shortest;
  unsigned ExtraBits;
};
inline constexpr ZERO_RUN ZeroRuns[] = {{1, 0}, {3, 4}, {20, 9}};
inline constexpr size_t WordLengthBias = 2;

// In the two small tables a length takes three bits; from 7 on, it goes on in ones that a zero ends.
inline constexpr unsigned ShortLengthBits = 3;
inline constexpr unsigned FirstLongLength = 7;
}  // namespace Compression

struct EFI_DECOMPRESS_PROTOCOL {
  static constexpr EFI_GUID Guid = "D8117CFE-94A6-11D4-9A3A-0090273FC14D"_guid;

  EFI_STATUS (*GetInfo)(EFI_DECOMPRESS_PROTOCOL* This, const void* Source, uint32_t SourceSize,
                        uint32_t* DestinationSize, uint32_t* ScratchSize);
  EFI_STATUS (*Decompress)(EFI_DECOMPRESS_PROTOCOL* This, const void* Source, uint32_t SourceSize, void* Destination,
                           uint32_t DestinationSize, void* Scratch, uint32_t ScratchSize);
};
static_assert(sizeof(EFI_DECOMPRESS_PROTOCOL) == 16);
