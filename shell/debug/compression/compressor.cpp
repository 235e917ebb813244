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

// The window holds 8,192 positions, and the one being coded is among them.
constexpr size_t FarthestMatch = WindowSize - 1;

// Finds the longest repeat within the window, and of equally long ones the nearest. A repeat is compared as far as the
// source goes, and no further. Positions that begin with the same bytes are chained twice: by three bytes, and by more.
// The short chains are crowded, and are only walked for what the long ones cannot hold.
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
    size_t Oldest = Position > FarthestMatch ? Position - FarthestMatch : 0;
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

// Where the stream goes: as far as the destination reaches. Every byte is counted, stored or not.
class StreamOutput {
 public:
  explicit StreamOutput(ByteSpan Destination) : Destination(Destination) {}

  void Put(uint8_t Byte) {
    if (Written < Destination.size()) Destination[Written] = Byte;
    ++Written;
  }

  void PutAt(size_t Offset, ByteView Data) {
    if (Offset < Destination.size()) CopyBytes(Destination.subspan(Offset), Data);
  }

  size_t Size() const { return Written; }

 private:
  ByteSpan Destination;
  size_t Written = 0;
};

// Gathers symbols in the symbol buffer, and writes them block by block. A flag byte stands before each group of eight
// symbols, its high bit for the first, and a set bit is a match: its length less the shortest, then its distance code
// in two bytes, high byte first. A literal is its byte.
class BlockWriter {
 public:
  // The symbol buffer that fits: each size a tenth less than the one before, down to the smallest.
  static Result<Bytes> AllocateSymbolBuffer() {
    for (size_t Size = LargestSymbolBuffer; Size >= SmallestSymbolBuffer; Size = Size / 10 * 9)
      if (auto Buffer = Bytes::OfSize(Size)) return Buffer;
    return EFI_OUT_OF_RESOURCES;
  }

  BlockWriter(ByteSpan Destination, Bytes SymbolBuffer) : SymbolBuffer(std::move(SymbolBuffer)), Output(Destination) {
    for (size_t Each = 0; Each < sizeof(EFI_COMPRESSED_HEADER); ++Each) Output.Put(0);
  }

  void AddLiteral(uint8_t Byte) {
    StartSymbol(false);
    SymbolBuffer[Used++] = Byte;
    ++SymbolFrequencies[Byte];
  }

  void AddMatch(MATCH Match) {
    StartSymbol(true);
    size_t LengthCode = Match.Length - ShortestMatch;
    size_t DistanceCode = Match.Distance - 1;
    SymbolBuffer[Used++] = uint8_t(LengthCode);
    SymbolBuffer[Used++] = uint8_t(DistanceCode >> 8);
    SymbolBuffer[Used++] = uint8_t(DistanceCode);
    ++SymbolFrequencies[FirstMatchSymbol + LengthCode];
    ++DistanceFrequencies[std::bit_width(DistanceCode)];
  }

  // The full size of the stream.
  Result<size_t> Finish(uint32_t OriginalSize) {
    EmitCompressedBlock();
    EmitBitField(7, 0);  // fills the last byte
    Output.Put(0);       // the stream ends with a zero byte
    size_t CompressedSize = Output.Size() - sizeof(EFI_COMPRESSED_HEADER);
    if (CompressedSize > UINT32_MAX) return EFI_BAD_BUFFER_SIZE;
    Output.PutAt(0, BytesOf(EFI_COMPRESSED_HEADER{uint32_t(CompressedSize), OriginalSize}));
    return Output.Size();
  }

 private:
  static constexpr size_t LargestSymbolBuffer = 16384;
  static constexpr size_t SmallestSymbolBuffer = 4104;
  static constexpr size_t GroupSize = 8;
  static constexpr uint8_t FirstFlag = 0x80;
  static constexpr size_t MatchBytes = 3;

  // Sets the symbol's flag. A block ends before a group of eight that might not fit.
  void StartSymbol(bool IsMatch) {
    if (Count % GroupSize == 0) {
      if (Used >= SymbolBuffer.size() - GroupSize * MatchBytes) EmitCompressedBlock();
      SymbolBuffer[FlagAt = Used++] = 0;
    }
    if (IsMatch) SymbolBuffer[FlagAt] |= FirstFlag >> Count % GroupSize;
    ++Count;
  }

  void EmitBitField(unsigned Bits, size_t Value) {
    Pending = Pending << Bits | (Value & ((size_t{1} << Bits) - 1));
    for (PendingBits += Bits; PendingBits >= 8;) Output.Put(Pending >> (PendingBits -= 8));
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

  void EmitCompressedBlock() {
    HUFFMAN_CODE SymbolCode = BuildHuffmanCode(SymbolFrequencies);
    HUFFMAN_CODE WidthCode = BuildHuffmanCode(DistanceFrequencies);
    EmitBitField(BlockSizeBits, Count);
    EmitSymbolTable(SymbolCode);
    EmitCodeLengthTable(WidthCode, Distances);
    uint8_t Flags = 0;
    for (size_t Symbol = 0, At = 0; Symbol < Count; ++Symbol) {
      if (Symbol % GroupSize == 0) Flags = SymbolBuffer[At++];
      if (!(Flags & FirstFlag >> Symbol % GroupSize)) {
        EmitWord(SymbolCode, SymbolBuffer[At++]);
        continue;
      }
      EmitWord(SymbolCode, FirstMatchSymbol + SymbolBuffer[At]);
      unsigned DistanceCode = SymbolBuffer[At + 1] << 8 | SymbolBuffer[At + 2];
      At += MatchBytes;
      unsigned Width = std::bit_width(DistanceCode);
      EmitWord(WidthCode, Width);
      if (Width > 1) EmitBitField(Width - 1, DistanceCode);
    }
    Count = Used = 0;
    SymbolFrequencies = {};
    DistanceFrequencies = {};
  }

  Bytes SymbolBuffer;
  size_t Used = 0;
  size_t FlagAt = 0;
  size_t Count = 0;  // of the symbols in the block
  std::array<uint16_t, Symbols.Size> SymbolFrequencies{};
  std::array<uint16_t, Distances.Size> DistanceFrequencies{};

  StreamOutput Output;
  size_t Pending = 0;
  unsigned PendingBits = 0;
};

// The whole source, into as much of the destination as there is; gives the stream's full size.
Result<size_t> Compress(ByteView Source, ByteSpan Destination) {
  if (Source.size() >= UINT32_MAX) return EFI_BAD_BUFFER_SIZE;
  auto Finder = TRY(Make<MatchFinder>(Source));
  BlockWriter Writer{Destination, TRY(BlockWriter::AllocateSymbolBuffer())};
  MATCH Current = Finder->Find(0, 0);
  for (size_t Position = 0; Position < Source.size();) {
    // A match gives way to a longer one that starts a byte later.
    MATCH Next = Finder->Find(Position + 1, Current.Length);
    if (Next.Length || !Current.Length) {
      Writer.AddLiteral(Source[Position++]);
      Current = Next;
    } else {
      Writer.AddMatch(Current);
      Position += Current.Length;
      Current = Finder->Find(Position, 0);
    }
  }
  return Writer.Finish(Source.size());
}

}  // namespace

EFI_STATUS CompressToUefiFormat(ByteView Source, uint8_t* Destination, size_t& DestinationLength) {
  size_t Size = TRY(Compress(Source, WritableBytesAt(Destination, Destination ? DestinationLength : 0)));
  return std::exchange(DestinationLength, Size) < Size ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

Result<Bytes> CompressToUefiFormat(ByteView Source) {
  return FetchSized([&](size_t* Size, uint8_t* Buffer) { return CompressToUefiFormat(Source, Buffer, *Size); });
}
