// comp, setsize, dblk, loadpcirom and the two compression commands.
#include <gmock/gmock.h>

#include <random>

#include "firmware/host/storage/folder_volume.h"
#include "platform/uefi/option_rom.h"
#include "shell/debug/compression/compressor.h"
#include "tests/fixture/process/process.h"
#include "tests/fixture/shell_test.h"

namespace {

using namespace std::string_literals;

// Our own reading of a stream's symbols, with a blank between them: a literal is its byte, a match "length@distance".
class SymbolReader {
 public:
  static std::string Read(std::string_view Packed) {
    SymbolReader Reader{Packed};
    uint32_t Left;
    memcpy(&Left, Packed.data() + 4, sizeof Left);
    std::string Symbols;
    while (Left > 0) {
      unsigned Count = Reader.Bits(16);
      CODE LengthCode = Reader.SmallCode(5, 3);
      CODE SymbolCode = Reader.SymbolCode(LengthCode);
      CODE WidthCode = Reader.SmallCode(4, 0);
      for (; Count; --Count) {
        unsigned Symbol = Reader.Decode(SymbolCode);
        if (Symbol < 256) {
          Symbols += char(Symbol);
          Left -= 1;
        } else {
          unsigned Width = Reader.Decode(WidthCode);
          unsigned Code = Width <= 1 ? Width : (1u << (Width - 1) | Reader.Bits(Width - 1));
          Symbols += std::to_string(Symbol - 253) + "@" + std::to_string(Code + 1);
          Left -= std::min(Left, Symbol - 253);
        }
        Symbols += ' ';
      }
    }
    if (!Symbols.empty()) Symbols.pop_back();
    return Symbols;
  }

 private:
  // A canonical code, as the lengths of its words; without them, its only symbol.
  struct CODE {
    std::vector<unsigned> Lengths;
    unsigned Only = 0;
  };

  explicit SymbolReader(std::string_view Packed) : Packed(Packed) {}

  unsigned Bits(unsigned Count) {
    unsigned Value = 0;
    for (; Count; --Count, ++At) Value = Value << 1 | (uint8_t(Packed.at(At / 8)) >> (7 - At % 8) & 1);
    return Value;
  }

  unsigned Decode(const CODE& Code) {
    if (Code.Lengths.empty()) return Code.Only;
    for (unsigned Length = 1, Word = 0, First = 0; Length <= 16; ++Length) {
      Word = Word << 1 | Bits(1);
      std::vector<unsigned> OfLength;
      for (unsigned Symbol = 0; Symbol < Code.Lengths.size(); ++Symbol)
        if (Code.Lengths[Symbol] == Length) OfLength.push_back(Symbol);
      if (Word - First < OfLength.size()) return OfLength[Word - First];
      First = (First + OfLength.size()) << 1;
    }
    ADD_FAILURE() << "no word at bit " << At;
    return 0;
  }

  // Lengths in three bits, or from 7 on in ones that a zero ends; after ZeroRunAt entries, two bits of zeros.
  CODE SmallCode(unsigned CountBits, unsigned ZeroRunAt) {
    CODE Code;
    unsigned Count = Bits(CountBits);
    if (Count == 0) Code.Only = Bits(CountBits);
    while (Code.Lengths.size() < Count) {
      unsigned Length = Bits(3);
      if (Length == 7)
        while (Bits(1)) ++Length;
      Code.Lengths.push_back(Length);
      if (Code.Lengths.size() == ZeroRunAt) Code.Lengths.resize(ZeroRunAt + Bits(2));
    }
    return Code;
  }

  // Lengths in words of the length code: 0, 1 and 2 are runs of zeros, the others a length and 2.
  CODE SymbolCode(const CODE& LengthCode) {
    CODE Code;
    unsigned Count = Bits(9);
    if (Count == 0) Code.Only = Bits(9);
    while (Code.Lengths.size() < Count) {
      unsigned Word = Decode(LengthCode);
      if (Word > 2) {
        Code.Lengths.push_back(Word - 2);
      } else {
        Code.Lengths.resize(Code.Lengths.size() + (Word == 0 ? 1 : Word == 1 ? 3 + Bits(4) : 20 + Bits(9)));
      }
    }
    return Code;
  }

  std::string_view Packed;
  size_t At = 64;  // past the header
};
using testing::HasSubstr;
using testing::StartsWith;

class FileTools : public ShellTest {
 protected:
  static std::string Raw(const auto& Value) {
    ByteView Data = BytesOf(Value);
    return {Data.begin(), Data.end()};
  }

  std::string DriverImage() {
    PutImage("Bramble", "driver.efi");
    return FileContent("driver.efi");
  }

  // What lhasa makes of a compressed file's stream, behind a level-0 header of the method that shares its format.
  std::string DecodeWithLhasa(const std::string& Compressed, const std::string& Original) {
    uint16_t Crc = 0;
    for (uint8_t Byte : Original) {
      Crc ^= Byte;
      for (int Bit = 0; Bit < 8; ++Bit) Crc = Crc >> 1 ^ (Crc & 1 ? 0xA001 : 0);
    }
    std::string Header = "-lh5-" + Compressed.substr(0, 8) + "\0\0\x21\0\x20\0\1x"s + Raw(Crc);
    char Sum = std::accumulate(Header.begin(), Header.end(), 0);
    PutFile("x.lzh", std::string{char(Header.size()), Sum} + Header + Compressed.substr(8) + '\0');
    return RunProgram({"lhasa", "pq", HostPath("x.lzh")}).Output;
  }

  // Fields of so many bits, most significant bit first, as a stream behind its header.
  static std::string Stream(std::initializer_list<std::pair<unsigned, unsigned>> Fields, uint32_t OriginalSize) {
    std::string Bits, Data;
    for (auto [Width, Value] : Fields)
      for (unsigned Bit = Width; Bit-- > 0;) Bits += char('0' + (Value >> Bit & 1));
    for (size_t At = 0; At < Bits.size(); At += 8)
      Data += char(std::stoi((Bits.substr(At, 8) + "0000000").substr(0, 8), nullptr, 2));
    Data += '\0';
    return Raw(uint32_t(Data.size())) + Raw(OriginalSize) + Data;
  }

  static std::string RomImage(uint8_t CodeType, const std::string& Code, uint16_t Compression, uint8_t Indicator) {
    constexpr uint16_t CodeOffset = 0x40;
    uint16_t Units = (CodeOffset + Code.size()) / PCI_ROM_UNIT + 1;
    std::string Image =
        Raw(EFI_PCI_EXPANSION_ROM_HEADER{0xAA55, Units, 0xEF1, 11, 0xAA64, Compression, {}, CodeOffset, 0x1C}) + "  " +
        Raw(PCI_DATA_STRUCTURE{
            .Signature = 0x52494350, .ImageLength = Units, .CodeType = CodeType, .Indicator = Indicator});
    Image.resize(CodeOffset);
    Image += Code;
    Image.resize(Units * PCI_ROM_UNIT);
    return Image;
  }
};

TEST_F(FileTools, CompressedFilesComeBackThroughOurDecoderAndAnother) {
  std::mt19937 Random;
  std::string Noise(40'000, 0), Skewed;
  for (char& Byte : Noise) Byte = Random();
  for (size_t Letter = 0, Count = 1, Next = 1; Letter < 19; ++Letter, Count = std::exchange(Next, Count + Next))
    Skewed.append(Count, 'a' + Letter);
  std::ranges::shuffle(Skewed, Random);

  for (const std::string& Original :
       {""s, "x"s, std::string(300, 'a'), Noise, Noise.substr(0, 8192) + Noise, Skewed, DriverImage()}) {
    SCOPED_TRACE(Original.size());
    PutFile("in", Original);
    PutFile("packed", Noise + Noise);
    EXPECT_EQ(Run("eficompress in packed"), "");
    EXPECT_EQ(Run("efidecompress packed out"), "");
    std::string Packed = FileContent("packed");
    EXPECT_EQ(Packed.substr(0, 8), Raw(uint32_t(Packed.size() - 8)) + Raw(uint32_t(Original.size())));
    EXPECT_TRUE(FileContent("out") == Original);
    EXPECT_TRUE(DecodeWithLhasa(Packed, Original) == Original);
  }
}

TEST_F(FileTools, TheSmallestStreamsAreExact) {
  // A block's size, then three codes of one symbol each.
  for (auto [Original, Stream] : {std::pair{""s, "\x08\0\0\0\0\0\0\0"s + std::string(8, 0)},
                                  {"AA"s, "\x08\0\0\0\x02\0\0\0\0\x02\0\0\x04\x10\0\0"s}}) {
    size_t Size = 0;
    EXPECT_EQ(CompressToUefiFormat(BytesOf(Original), nullptr, Size), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Size, Stream.size());
    // What does not fit is left out.
    std::string Written(Stream.size(), '?');
    auto* Destination = reinterpret_cast<uint8_t*>(Written.data());
    EXPECT_EQ(CompressToUefiFormat(BytesOf(Original), Destination, --Size), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Written, Stream.substr(0, Stream.size() - 1) + '?');
    EXPECT_EQ(CompressToUefiFormat(BytesOf(Original), Destination, Size), EFI_SUCCESS);
    EXPECT_EQ(Written, Stream);
    EXPECT_EQ(Size, Stream.size());
  }
}

TEST_F(FileTools, AMatchIsTheNearestOfTheLongestWithinTheWindowAndTheSource) {
  std::string Runs;
  for (int Run = 0; Run < 31; ++Run) Runs += "256@1 ";
  auto Apart = [](size_t Distance) { return "abc" + std::string(Distance - 3, '.') + "abc"; };
  const std::pair<std::string, std::string> Cases[] = {
      // The window holds 8,192 positions, the one being coded among them.
      {Apart(8191), "a b c . " + Runs + "251@1 3@8191"},
      {Apart(8192), "a b c . " + Runs + "252@1 a b c"},
      {Apart(8193), "a b c . " + Runs + "253@1 a b c"},
      // The end of the source cuts both repeats of "abc" to the same length, whatever might follow it.
      {"abc\0abcxabc"s, "a b c \0 3@4 x 3@4"s},
  };
  for (auto& [Original, Symbols] : Cases)
    EXPECT_EQ(SymbolReader::Read(Raw(*CompressToUefiFormat(BytesOf(Original)))), Symbols) << Original.size();
}

TEST_F(FileTools, TheSymbolBufferIsSmallerWhenMemoryIsShort) {
  // Every pair of bytes once, so that nothing repeats: each symbol is a literal.
  std::string Original;
  for (int First = 0; First < 256; ++First) {
    Original += char(First);
    for (int Second = First + 1; Second < 256; ++Second) Original += {char(First), char(Second)};
  }
  Original.resize(30'000);

  // Blocks of pool from Refused to 16,384 bytes are refused, and the sizes asked in that range noted.
  static size_t Refused;
  static std::vector<size_t> Asked;
  static decltype(BootServices->AllocatePool) Allocate;
  Allocate = std::exchange(BootServices->AllocatePool, [](EFI_MEMORY_TYPE Type, size_t Size, void** Block) {
    if (Size < 4096 || Size > 16384) return Allocate(Type, Size, Block);
    Asked.push_back(Size);
    return Size >= Refused ? EFI_OUT_OF_RESOURCES : Allocate(Type, Size, Block);
  });
  // A block ends at the first group of eight that begins with the buffer filled to 24 bytes short of its size, and a
  // group of eight literals takes 9 bytes.
  for (auto [Smallest, Symbols] : {std::pair{16385u, 1818 * 8}, {16384u, 1636 * 8}, {4132u, 457 * 8}}) {
    Refused = Smallest;
    std::string Packed = Raw(*CompressToUefiFormat(BytesOf(Original)));
    EXPECT_EQ(uint8_t(Packed[8]) << 8 | uint8_t(Packed[9]), Symbols) << Smallest;
  }
  Refused = 4131;
  Asked.clear();
  EXPECT_EQ(CompressToUefiFormat(BytesOf(Original)).Status(), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Asked, (std::vector<size_t>{16384, 14742, 13266, 11934, 10737, 9657, 8685, 7812, 7029, 6318, 5679, 5103,
                                        4590, 4131}));
  BootServices->AllocatePool = Allocate;
}

TEST_F(FileTools, BadInputOrAFailedWriteLeavesTheOutput) {
  std::string Packed = Raw(*CompressToUefiFormat(BytesOf(AsciiView{"some words, and some more words"})));
  PutFile("out", "old");
  PutFile("plain", "this is no compressed file");
  PutFile("damaged", Packed.substr(0, 5) + '\1' + Packed.substr(6));
  EXPECT_EQ(Run("efidecompress plain out"),
            "The file does not appear to be a compressed file.  Cannot continue. \"plain\"\n"
            "Unable to decompress: Invalid Parameter.\n");
  EXPECT_EQ(Run("efidecompress damaged out"), "Unable to decompress: Invalid Parameter.\n");
  EXPECT_EQ(LastError(), SHELL_DEVICE_ERROR);
  EXPECT_EQ(Run("eficompress plain ."), "eficompress: Directories are not permitted - '.'\n");
  EXPECT_EQ(FileContent("out"), "old");

  SweepLine({.Line = "efidecompress packed out",
             .Kind = FAULT::FileWrite,
             .Prepare = [&] { PutFile("packed", Packed), PutFile("out", "old"); },
             .Verify =
                 [&](const std::string&, bool) {
                   EXPECT_EQ(FileContent("out"),
                             LastError() == SHELL_SUCCESS ? "some words, and some more words" : "old");
                 }});
}

TEST_F(FileTools, StreamsThatMeanNothingAreRefused) {
  // Three codes of one symbol each: the word lengths', which here goes unused; then "A", the only symbol; then the
  // distances'.
  auto OnlyOneSymbol = [](unsigned LengthCodeSymbol) {
    return Stream({{16, 3}, {5, 0}, {5, LengthCodeSymbol}, {9, 0}, {9, 'A'}, {4, 0}, {4, 0}}, 3);
  };
  // "A" and a match of 3 bytes, each with a word of one bit; the distance's bit length is the only one.
  auto LiteralAndMatch = [](unsigned DistanceWidth) {
    return Stream({{16, 2},
                   {5, 4},
                   {3, 0},
                   {3, 0},
                   {3, 1},
                   {2, 0},
                   {3, 1},  // word lengths 2 and 3 have one bit each
                   {9, 257},
                   {1, 0},
                   {9, 'A' - 20},
                   {1, 1},
                   {1, 0},
                   {9, 255 - 'A' - 20},
                   {1, 1},
                   {4, 0},
                   {4, DistanceWidth},
                   {1, 0},
                   {1, 1}},
                  4);
  };
  const std::pair<std::string, std::optional<std::string>> Cases[] = {
      {OnlyOneSymbol(18), "AAA"},
      {OnlyOneSymbol(19), std::nullopt},  // beyond the 19 word-length symbols
      {LiteralAndMatch(0), "AAAA"},
      {LiteralAndMatch(1), std::nullopt},  // two bytes back, from the second byte
  };
  for (auto& [Packed, Original] : Cases) {
    PutFile("packed", Packed);
    PutFile("out", "old");
    EXPECT_EQ(Run("efidecompress packed out"), Original ? "" : "Unable to decompress: Invalid Parameter.\n");
    EXPECT_EQ(FileContent("out"), Original.value_or("old"));
  }
}

TEST_F(FileTools, CompShowsEachStretchThatDiffers) {
  PutFile("a", "same %H-ab-cdefgh-end");
  PutFile("b", "same xy-AB-CDEFGH-end\0\0"s);
  EXPECT_EQ(Run("comp a b -n 1"),
            "Difference # 1:\nFile1: a\n  00000006: 25 48 2D 61    *%H-a*\n"
            "File2: b\n  00000006: 78 79 2D 41    *xy-A*\n[difference(s) encountered] \n");
  std::string All = Run("comp a b -n ALL -s 3");
  EXPECT_THAT(All, HasSubstr("# 3:\nFile1: a\n  0000000C: 63 64 65    *cde*\n"));
  EXPECT_THAT(All, testing::EndsWith("# 4:\nFile1: a\n  00000016: <EOF>    **\n"
                                     "File2: b\n  00000016: 00 00 <EOF>    *..*\n[difference(s) encountered] \n"));
  EXPECT_EQ(Run("comp a b -s 0"), "comp: Bad value - '0' for flag - '-s'\n");

  // What is shown of a difference is cut to the longer file, whether or not -s was given.
  PutFile("a", "a");
  PutFile("b", "b");
  for (const char* Line : {"comp a b", "comp -s 4 a b"})
    EXPECT_EQ(Run(Line),
              "Difference # 1:\nFile1: a\n  00000001: 61    *a*\nFile2: b\n  00000001: 62    *b*\n"
              "[difference(s) encountered] \n")
        << Line;
  // Files that differ in every byte are one stretch, which never ends where they agree.
  PutFile("a", "abcdefgh");
  PutFile("b", "ABCDEFGH");
  EXPECT_EQ(Run("comp a b"),
            "Difference # 1:\nFile1: a\n  00000001: 61 62 63 64    *abcd*\n"
            "File2: b\n  00000001: 41 42 43 44    *ABCD*\n[difference(s) encountered] \n");
  EXPECT_EQ(Run("comp x y"), "comp: File not found - 'x'\ncomp: File not found - 'y'\n");

  std::string Large(300'000, 'x');
  PutFile("a", Large);
  EXPECT_EQ(Run("comp a a"), "[no differences encountered]\n");
  PutFile("b", Large.replace(0x1FFFF, 1, "y"));
  EXPECT_THAT(Run("comp a b"), HasSubstr("  00020000: 79 78 78 78    *yxxx*\n[diff"));
}

TEST_F(FileTools, SetsizeCutsExtendsAndCreates) {
  PutFile("long", "abcdef");
  EXPECT_EQ(Run("setsize 0x3 long new"), "Size changed on 'long'.\nSize changed on 'new'.\n");
  EXPECT_EQ(FileContent("long") + FileContent("new"), "abc\0\0\0"s);
  EXPECT_EQ(Run("setsize face long"), "setsize: A valid size must be specified\n");
  Volume().Limits.Capacity = 1 << 20;
  EXPECT_EQ(Run("setsize 2000000 long new"), "setsize: The volume is full\n");
  EXPECT_EQ(LastError(), SHELL_VOLUME_FULL);
}

TEST_F(FileTools, DblkDumpsAtMostSixteenBlocks) {
  AddDisk(std::string(512, 0) + std::string(512 * 31, 'A'));
  auto Dump = Lines(Run("dblk blk0 1 20"));
  ASSERT_EQ(Dump.size(), 1 + 16 * 32u);
  EXPECT_THAT(Dump[0], StartsWith("LBA 0000000000000001 Size 00002000 bytes BlkIo "));
  EXPECT_THAT(Dump[1], StartsWith("  00000000: 41 41"));
  EXPECT_EQ(Run("dblk blk0 g 0"), "dblk: Invalid argument - 'g'\ndblk: Invalid argument - '0'\n");
  EXPECT_EQ(Run("dblk blk0 1F 2"), "dblk: Read file error - 'BlockIo'\n");
  EXPECT_EQ(Run("dblk fs0"), "dblk: Mapped device 'fs0' does not have protocol BlockIo\n");
}

TEST_F(FileTools, LoadpciromStartsTheDriversOfARom) {
  std::string Legacy = RomImage(0, "legacy", 0, 0);
  std::string Packed = Raw(*CompressToUefiFormat(BytesOf(DriverImage())));
  std::string Endless = Legacy;
  Endless[0x1C + offsetof(PCI_DATA_STRUCTURE, ImageLength)] = 0;
  const std::tuple<std::string, std::string, std::string> Cases[] = {
      {Legacy + RomImage(3, DriverImage(), 0, 0x80) + "ignored", "", "Success"},
      {RomImage(3, Packed, 1, 0), "", "Success"},
      {Legacy + RomImage(3, "no image", 0, 0), "loadpcirom: File 'FS0:\\a.rom' Image 1 unable to load.\n", "Not Found"},
      {Legacy + "U", "loadpcirom: File 'FS0:\\a.rom' Image 1 is corrupt.\n", "Not Found"},
      {Endless, "", "Not Found"},
  };
  for (auto& [Rom, Complaint, Outcome] : Cases) {
    PutFile("a.rom", Rom);
    EXPECT_EQ(Run("loadpcirom a.rom"), Complaint + "Image 'FS0:\\a.rom' load result: " + Outcome + "\n");
    EXPECT_EQ(LastError(), Outcome == "Success" ? SHELL_SUCCESS : SHELL_NOT_FOUND);
  }
}

}  // namespace
