#include "firmware/services/platform/decompress.h"

#include <array>

#include "platform/base/bytes.h"
#include "platform/base/protocol.h"
#include "platform/uefi/decompress.h"

namespace {

using namespace Compression;

constexpr EFI_STATUS Corrupt = EFI_INVALID_PARAMETER;

class BitReader {
 public:
  explicit BitReader(ByteView Data) : Data(Data) {}

  Result<size_t> Read(unsigned Count) {
    if (Count > Data.size() * 8 - Position) return Corrupt;
    size_t Value = 0;
    for (; Count; --Count, ++Position) Value = Value << 1 | (Data[Position / 8] >> (7 - Position % 8) & 1);
    return Value;
  }

 private:
  ByteView Data;
  size_t Position = 0;
};

// A canonical code: the words of one length are consecutive numbers, in the order of their symbols.
class HuffmanCode {
 public:
  // Reads the count of lengths, then calls ReadLengths with room for that many. A count of 0 names the only symbol.
  Result<> Read(BitReader& Bits, const ALPHABET& Alphabet, auto ReadLengths) {
    size_t Count = TRY(Bits.Read(Alphabet.CountBits));
    OnlySymbol.reset();
    if (Count == 0) OnlySymbol = TRY(Bits.Read(Alphabet.CountBits));
    if (Count > Alphabet.Size || OnlySymbol >= Alphabet.Size) return Corrupt;
    std::array<uint8_t, Symbols.Size> Lengths{};
    TRY(ReadLengths(std::span{Lengths}.first(Count)));

    size_t Placed = 0;
    for (unsigned Length = 1; Length <= LongestWord; ++Length) {
      size_t First = Placed;
      for (size_t Symbol = 0; Symbol < Count; ++Symbol)
        if (Lengths[Symbol] == Length) Ordered[Placed++] = Symbol;
      WordCounts[Length] = Placed - First;
    }
    return {};
  }

  Result<size_t> Decode(BitReader& Bits) const {
    if (OnlySymbol) return *OnlySymbol;
    size_t Rank = 0;  // among the words and beginnings of words of this length
    size_t Shorter = 0;
    for (unsigned Length = 1; Length <= LongestWord; ++Length) {
      Rank = Rank << 1 | TRY(Bits.Read(1));
      if (Rank < WordCounts[Length]) return Ordered[Shorter + Rank];
      Rank -= WordCounts[Length];
      Shorter += WordCounts[Length];
    }
    return Corrupt;
  }

 private:
  std::optional<size_t> OnlySymbol;
  std::array<uint16_t, LongestWord + 1> WordCounts{};
  std::array<uint16_t, Symbols.Size> Ordered{};
};

class Decoder {
 public:
  Decoder(ByteView Stream, ByteSpan Output) : Bits(Stream), Output(Output) {}

  Result<> Run() {
    while (Written < Output.size()) {
      size_t Left = TRY(Bits.Read(BlockSizeBits));
      TRY(ReadCodes());
      for (; Left && Written < Output.size(); --Left) TRY(DecodeSymbol());
    }
    return {};
  }

 private:
  Result<> ReadSmallCode(HuffmanCode& Code, const ALPHABET& Alphabet) {
    return Code.Read(Bits, Alphabet, [&](ByteSpan Lengths) -> Result<> {
      for (size_t Index = 0; Index < Lengths.size();) {
        size_t Length = TRY(Bits.Read(ShortLengthBits));
        while (Length >= FirstLongLength && TRY(Bits.Read(1))) ++Length;
        if (Length > LongestWord) return Corrupt;
        Lengths[Index++] = Length;
        if (Index == Alphabet.ZeroRunAt) Index += TRY(Bits.Read(2));
      }
      return {};
    });
  }

  Result<> ReadCodes() {
    HuffmanCode LengthCode;
    TRY(ReadSmallCode(LengthCode, WordLengths));
    TRY(SymbolCode.Read(Bits, Symbols, [&](ByteSpan Lengths) -> Result<> {
      for (size_t Index = 0; Index < Lengths.size();) {
        size_t Symbol = TRY(LengthCode.Decode(Bits));
        if (Symbol < std::size(ZeroRuns)) {
          Index += ZeroRuns[Symbol].Shortest + TRY(Bits.Read(ZeroRuns[Symbol].ExtraBits));
        } else {
          Lengths[Index++] = Symbol - WordLengthBias;
        }
      }
      return {};
    }));
    return ReadSmallCode(DistanceCode, Distances);
  }

  Result<> DecodeSymbol() {
    size_t Symbol = TRY(SymbolCode.Decode(Bits));
    if (Symbol < FirstMatchSymbol) {
      Output[Written++] = Symbol;
      return {};
    }
    size_t Width = TRY(DistanceCode.Decode(Bits));
    size_t Distance = 1 + (Width == 0 ? 0 : size_t{1} << (Width - 1) | TRY(Bits.Read(Width - 1)));
    size_t Length = Symbol - FirstMatchSymbol + ShortestMatch;
    if (Distance > Written || Length > Output.size() - Written) return Corrupt;
    for (; Length; --Length, ++Written) Output[Written] = Output[Written - Distance];
    return {};
  }

  BitReader Bits;
  ByteSpan Output;
  size_t Written = 0;
  HuffmanCode SymbolCode;
  HuffmanCode DistanceCode;
};

Result<EFI_COMPRESSED_HEADER> ReadHeader(const void* Source, uint32_t Size) {
  auto Header = ReadAt<EFI_COMPRESSED_HEADER>(BytesAt(Source, Source ? Size : 0));
  if (!Header || Header->CompressedSize > Size - sizeof *Header) return Corrupt;
  return Header;
}

EFI_STATUS GetInfo(EFI_DECOMPRESS_PROTOCOL*, const void* Source, uint32_t SourceSize, uint32_t* DestinationSize,
                   uint32_t* ScratchSize) {
  if (!DestinationSize || !ScratchSize) return EFI_INVALID_PARAMETER;
  *DestinationSize = TRY(ReadHeader(Source, SourceSize)).OriginalSize;
  *ScratchSize = 0;  // the decoder's tables fit on the stack
  return EFI_SUCCESS;
}

EFI_STATUS Decompress(EFI_DECOMPRESS_PROTOCOL*, const void* Source, uint32_t SourceSize, void* Destination,
                      uint32_t DestinationSize, void*, uint32_t) {
  auto Header = TRY(ReadHeader(Source, SourceSize));
  if (Header.OriginalSize > (Destination ? DestinationSize : 0)) return EFI_INVALID_PARAMETER;
  ByteView Stream = BytesAt(Source, SourceSize).subspan(sizeof Header, Header.CompressedSize);
  return Decoder{Stream, WritableBytesAt(Destination, Header.OriginalSize)}.Run().Status();
}

constinit EFI_DECOMPRESS_PROTOCOL Protocol{GetInfo, Decompress};

}  // namespace

Result<> InstallDecompress() {
  if (!LocateProtocol<EFI_DECOMPRESS_PROTOCOL>())
    TRY(InstalledProtocol::Install<EFI_DECOMPRESS_PROTOCOL>(nullptr, &Protocol)).Keep();
  return {};
}
