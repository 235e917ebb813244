// The encoder: repeats become matches, and blocks of literals and matches get Huffman codes of their own.
#include "shell/debug/compression/compressor.h"

#include <algorithm>

#include "shell/debug/compression/huffman.h"

namespace {

using namespace Compression;

struct MATCH {
  size_t Length = 0;
  size_t Distance = 0;
};

// Finds the longest repeat within the window, and of equally long ones the nearest. Positions that begin with the same
// bytes are chained twice: by three bytes, and by more. The short chains are crowded, and are only walked for what the
// long ones cannot hold.
class MatchFinder {
 public:
  explicit MatchFinder(ByteView Source) : Source(Source) {}

  // A match longer than ToBeat, or none. Positions must not go back.
  MATCH Find(size_t Position, size_t ToBeat) {
    for (; Chained < Position; ++Chained) {
      Short.Add(Source, Chained);
      Long.Add(Source, Chained);
    }
    size_t Limit = std::min(LongestMatch, Source.size() - Position);
    MATCH Best = Walk(Long, Position, std::max(ToBeat, Long.Prefix - 1), Limit);
    if (Best.Length) return Best;
    return Walk(Short, Position, std::max(ToBeat, Short.Prefix - 1), std::min(Limit, Long.Prefix - 1));
  }

 private:
  template <size_t Length>
  struct CHAINS {
    static constexpr size_t Prefix = Length;
    static constexpr unsigned HashBits = 15;
    static constexpr uint64_t GoldenRatio = 0x9E3779B97F4A7C15;  // of 2^64: it mixes all bytes into the top bits

    static size_t Hash(const uint8_t* Start) {
      uint64_t Value = 0;
      for (size_t Index = 0; Index < Prefix; ++Index) Value |= uint64_t{Start[Index]} << 8 * Index;
      return Value * GoldenRatio >> (64 - HashBits);
    }

    void Add(ByteView Text, size_t Position) {
      if (Text.size() - Position < Prefix) return;
      Earlier[Position % WindowSize] = std::exchange(Latest[Hash(&Text[Position])], Position + 1);
    }

    // Positions plus 1; 0 ends a chain.
    std::array<uint32_t, 1 << HashBits> Latest{};
    std::array<uint32_t, WindowSize> Earlier{};
  };

  MATCH Walk(const auto& Chains, size_t Position, size_t ToBeat, size_t Limit) const {
    MATCH Best;
    if (ToBeat >= Limit) return Best;
    const uint8_t* Here = &Source[Position];
    size_t Oldest = Position > WindowSize ? Position - WindowSize : 0;
    for (size_t Link = Chains.Latest[Chains.Hash(Here)]; Link > Oldest;
         Link = Chains.Earlier[(Link - 1) % WindowSize]) {
      const uint8_t* There = Source.data() + Link - 1;
      if (There[ToBeat] != Here[ToBeat] || There[ToBeat - 1] != Here[ToBeat - 1]) continue;
      size_t Length = std::mismatch(Here, Here + Limit, There).first - Here;
      if (Length <= ToBeat) continue;
      Best = {ToBeat = Length, static_cast<size_t>(Here - There)};
      if (Length == Limit) break;
    }
    return Best;
  }

  ByteView Source;
  size_t Chained = 0;
  CHAINS<ShortestMatch> Short;
  CHAINS<6> Long;
};

// Gathers symbols, and writes them block by block.
class BlockWriter {
 public:
  Result<> AddLiteral(uint8_t Byte) { return BufferCompressedSymbol({Byte, 0}, LiteralCost); }

  Result<> AddMatch(MATCH Match) {
    SYMBOL Symbol{uint16_t(FirstMatchSymbol + Match.Length - ShortestMatch), uint16_t(Match.Distance - 1)};
    TRY(BufferCompressedSymbol(Symbol, MatchCost));
    ++DistanceFrequencies[std::bit_width(Symbol.DistanceCode)];
    return {};
  }

  Result<Bytes> Finish(uint32_t OriginalSize) {
    TRY(EmitCompressedBlock());
    EmitBitField(7, 0);  // fills the last byte
    EmitBitField(8, 0);  // the stream ends with a zero byte
    Output.Truncate(Written);
    if (Written > UINT32_MAX) return EFI_BAD_BUFFER_SIZE;
    CopyBytes(Output, BytesOf(EFI_COMPRESSED_HEADER{uint32_t(Written - sizeof(EFI_COMPRESSED_HEADER)), OriginalSize}));
    return std::move(Output);
  }

 private:
  struct SYMBOL {
    uint16_t Code;
    uint16_t DistanceCode;
  };

  // A block ends before a group of eight symbols that might take it beyond its budget. Each group costs 1 besides.
  static constexpr size_t BlockBudget = 16384;
  static constexpr size_t GroupSize = 8;
  static constexpr size_t LiteralCost = 1;
  static constexpr size_t MatchCost = 3;

  // In bytes: a match with the longest words, and the tables.
  static constexpr size_t LongestSymbol = 6;
  static constexpr size_t LongestTables = 2048;

  Result<> BufferCompressedSymbol(SYMBOL Symbol, size_t Cost) {
    if (Count % GroupSize == 0) {
      if (Spent >= BlockBudget - GroupSize * MatchCost) TRY(EmitCompressedBlock());
      ++Spent;
    }
    Buffered[Count++] = Symbol;
    Spent += Cost;
    ++SymbolFrequencies[Symbol.Code];
    return {};
  }

  void EmitBitField(unsigned Bits, size_t Value) {
    Pending = Pending << Bits | (Value & ((size_t{1} << Bits) - 1));
    for (PendingBits += Bits; PendingBits >= 8;) Output[Written++] = Pending >> (PendingBits -= 8);
  }

  void EmitWord(const HUFFMAN_CODE& Code, size_t Symbol) { EmitBitField(Code.Lengths[Symbol], Code.Words[Symbol]); }

  void EmitCount(const HUFFMAN_CODE& Code, const ALPHABET& Alphabet) {
    EmitBitField(Alphabet.CountBits, Code.Count);
    if (Code.OnlySymbol) EmitBitField(Alphabet.CountBits, *Code.OnlySymbol);
  }

  void EmitCodeLengthTable(const HUFFMAN_CODE& Code, const ALPHABET& Alphabet) {
    EmitCount(Code, Alphabet);
    for (size_t Index = 0; Index < Code.Count;) {
      unsigned Length = Code.Lengths[Index++];
      if (Length < FirstLongLength) {
        EmitBitField(ShortLengthBits, Length);
      } else {
        EmitBitField(Length - ShortLengthBits, ~size_t{1});  // ones, and a zero to end them
      }
      if (Index != Alphabet.ZeroRunAt) continue;
      while (Index < Alphabet.ZeroRunAt + 3 && Code.Lengths[Index] == 0) ++Index;
      EmitBitField(2, Index - Alphabet.ZeroRunAt);
    }
  }

  // Calls Visit(Symbol, ExtraBits, Extra) for each word-length symbol that spells a code's lengths.
  static void SpellLengths(const HUFFMAN_CODE& Code, auto Visit) {
    for (size_t Index = 0; Index < Code.Count;) {
      size_t Run = 0;
      while (Code.Lengths[Index + Run] == 0) ++Run;
      if (Run == 0) {
        Visit(Code.Lengths[Index++] + WordLengthBias, 0, 0);
        continue;
      }
      // A run that no symbol fits gives up one zero.
      size_t Kind = std::size(ZeroRuns) - 1;
      while (Kind && (Run < ZeroRuns[Kind].Shortest || (Run - ZeroRuns[Kind].Shortest) >> ZeroRuns[Kind].ExtraBits))
        --Kind;
      if (Kind == 0) Run = 1;
      Visit(Kind, ZeroRuns[Kind].ExtraBits, Run - ZeroRuns[Kind].Shortest);
      Index += Run;
    }
  }

  void EmitSymbolTable(const HUFFMAN_CODE& SymbolCode) {
    std::array<uint16_t, WordLengths.Size> Frequencies{};
    SpellLengths(SymbolCode, [&](size_t Symbol, unsigned, size_t) { ++Frequencies[Symbol]; });
    HUFFMAN_CODE LengthCode = BuildHuffmanCode(Frequencies);
    EmitCodeLengthTable(LengthCode, WordLengths);
    EmitCount(SymbolCode, Symbols);
    SpellLengths(SymbolCode, [&](size_t Symbol, unsigned ExtraBits, size_t Extra) {
      EmitWord(LengthCode, Symbol);
      EmitBitField(ExtraBits, Extra);
    });
  }

  Result<> EmitCompressedBlock() {
    TRY(Output.Resize(Written + LongestTables + Count * LongestSymbol));
    HUFFMAN_CODE SymbolCode = BuildHuffmanCode(SymbolFrequencies);
    HUFFMAN_CODE DistanceCode = BuildHuffmanCode(DistanceFrequencies);
    EmitBitField(BlockSizeBits, Count);
    EmitSymbolTable(SymbolCode);
    EmitCodeLengthTable(DistanceCode, Distances);
    for (SYMBOL Symbol : std::span{Buffered}.first(Count)) {
      EmitWord(SymbolCode, Symbol.Code);
      if (Symbol.Code < FirstMatchSymbol) continue;
      unsigned Width = std::bit_width(Symbol.DistanceCode);
      EmitWord(DistanceCode, Width);
      if (Width > 1) EmitBitField(Width - 1, Symbol.DistanceCode);
    }
    Count = Spent = 0;
    SymbolFrequencies = {};
    DistanceFrequencies = {};
    return {};
  }

  std::array<SYMBOL, BlockBudget> Buffered;
  size_t Count = 0;
  size_t Spent = 0;
  std::array<uint16_t, Symbols.Size> SymbolFrequencies{};
  std::array<uint16_t, Distances.Size> DistanceFrequencies{};

  Bytes Output;
  size_t Written = sizeof(EFI_COMPRESSED_HEADER);
  size_t Pending = 0;
  unsigned PendingBits = 0;
};

}  // namespace

Result<Bytes> CompressToUefiFormat(ByteView Source) {
  if (Source.size() >= UINT32_MAX) return EFI_BAD_BUFFER_SIZE;
  auto Finder = TRY(Make<MatchFinder>(Source));
  auto Writer = TRY(Make<BlockWriter>());
  MATCH Current = Finder->Find(0, 0);
  for (size_t Position = 0; Position < Source.size();) {
    // A match gives way to a longer one that starts a byte later.
    MATCH Next = Finder->Find(Position + 1, Current.Length);
    if (Next.Length || !Current.Length) {
      TRY(Writer->AddLiteral(Source[Position++]));
      Current = Next;
    } else {
      TRY(Writer->AddMatch(Current));
      Position += Current.Length;
      Current = Finder->Find(Position, 0);
    }
  }
  return Writer->Finish(Source.size());
}
