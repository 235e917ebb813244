/*
 * Computes an MD5 digest over pieces that are fed in as one stream. Bytes gather in a 64-byte
 * block, and each full block is mixed into the four-word chain. The padding and the length are fed
 * in the same way, so the last block needs no code of its own. Block and chain are used as native
 * words, which relies on a little-endian processor.
 */
#include "network/iscsi/session/md5.h"

#include "network/iscsi/wiped.h"

namespace {

constexpr size_t BlockSize = 64;
constexpr size_t StepsPerRound = 16;

// The integer parts of 2^32 x |sin(1)|, 2^32 x |sin(2)| and so on.
constexpr uint32_t Sines[] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};

// Step n takes the word (FirstWord + n x WordStride) mod 16, in the second round 1, 6, 11, 0 and
// so on. The strides are odd, so a round uses each of the 16 words once.
struct ROUND {
  uint32_t (*Mix)(uint32_t B, uint32_t C, uint32_t D);
  uint8_t FirstWord;
  uint8_t WordStride;
  uint8_t Rotations[4];
};

constexpr ROUND Rounds[] = {
    {[](uint32_t B, uint32_t C, uint32_t D) { return (B & C) | (~B & D); }, 0, 1, {7, 12, 17, 22}},
    {[](uint32_t B, uint32_t C, uint32_t D) { return (B & D) | (C & ~D); }, 1, 5, {5, 9, 14, 20}},
    {[](uint32_t B, uint32_t C, uint32_t D) { return B ^ C ^ D; }, 5, 3, {4, 11, 16, 23}},
    {[](uint32_t B, uint32_t C, uint32_t D) { return C ^ (B | ~D); }, 0, 7, {6, 10, 15, 21}},
};

struct MD5_CONTEXT {
  std::array<uint32_t, 4> Chain;
  uint32_t Block[BlockSize / sizeof(uint32_t)];
  uint64_t Length;
};

void ProcessMd5Input(MD5_CONTEXT& Context) {
  auto [A, B, C, D] = Context.Chain;
  const uint32_t* Sine = Sines;
  for (const ROUND& Round : Rounds) {
    for (size_t Step = 0; Step < StepsPerRound; ++Step) {
      uint32_t Word = Context.Block[(Round.FirstWord + Step * Round.WordStride) % StepsPerRound];
      uint32_t Next = B + std::rotl(A + Round.Mix(B, C, D) + Word + *Sine++, Round.Rotations[Step % 4]);
      // The innermost exchange runs first: B takes Next, and the old B, C and D move on to C, D
      // and A.
      A = std::exchange(D, std::exchange(C, std::exchange(B, Next)));
    }
  }
  Context.Chain = {Context.Chain[0] + A, Context.Chain[1] + B, Context.Chain[2] + C, Context.Chain[3] + D};
}

void UpdateMd5Digest(MD5_CONTEXT& Context, ByteView Input) {
  for (uint8_t Byte : Input) {
    WritableBytesOf(Context.Block)[Context.Length++ % BlockSize] = Byte;
    if (Context.Length % BlockSize == 0) ProcessMd5Input(Context);
  }
}

}  // namespace

MD5_DIGEST ComputeMd5Digest(std::initializer_list<ByteView> Pieces) {
  Wiped<MD5_CONTEXT> Context;
  Context.Chain = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  for (ByteView Piece : Pieces) UpdateMd5Digest(Context, Piece);

  // Must be read before the padding, which UpdateMd5Digest counts in Length too.
  uint64_t Bits = Context.Length * 8;
  // A message of 3 bytes gets 0x80, 52 zeros and the 8-byte length, which fill one block. A
  // message of 56 bytes runs on into a second block.
  UpdateMd5Digest(Context, BytesOf(uint8_t{0x80}));
  while (Context.Length % BlockSize != BlockSize - sizeof Bits) UpdateMd5Digest(Context, BytesOf(uint8_t{0}));
  UpdateMd5Digest(Context, BytesOf(Bits));
  return std::bit_cast<MD5_DIGEST>(Context.Chain);
}
