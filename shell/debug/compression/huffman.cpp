// Builds the tree, limits its depth, and numbers the words in canonical order.
#include "shell/debug/compression/huffman.h"

#include <algorithm>

namespace {

using Compression::LongestWord;

constexpr size_t MaxSymbols = Compression::Symbols.Size;

// How many words have each length.
using LengthCounts = std::array<uint16_t, LongestWord + 1>;

// Nodes below the count of symbols are leaves; the others are numbered as they are made.
class HuffmanTree {
 public:
  explicit HuffmanTree(std::span<const uint16_t> Frequencies)
      : SymbolCount(Frequencies.size()), NodeCount(SymbolCount) {
    std::ranges::copy(Frequencies, Weights.begin());
    for (size_t Symbol = 0; Symbol < SymbolCount; ++Symbol)
      if (Weights[Symbol]) Heap[++HeapSize] = Symbol;
    for (size_t Slot = HeapSize / 2; Slot >= 1; --Slot) SiftDown(Slot);
    while (HeapSize > 1) JoinTwoLightest();
  }

  uint16_t Root() const { return Heap[1]; }

  // Rarest first; none where the root is a leaf.
  std::span<const uint16_t> Leaves() const { return std::span{TakenLeaves}.first(LeafCount); }

  LengthCounts CountDepths() const {
    LengthCounts Counts{};
    std::array<uint8_t, 2 * MaxSymbols> Depths{};
    for (size_t Node = Root(); Node-- > SymbolCount;) Depths[Node] = Depths[Parents[Node]] + 1;
    for (uint16_t Leaf : Leaves()) ++Counts[std::min<unsigned>(Depths[Parents[Leaf]] + 1, LongestWord)];
    return Counts;
  }

 private:
  void SiftDown(size_t Slot) {
    uint16_t Node = Heap[Slot];
    for (size_t Child; (Child = 2 * Slot) <= HeapSize; Slot = Child) {
      if (Child < HeapSize && Weights[Heap[Child]] > Weights[Heap[Child + 1]]) ++Child;
      if (Weights[Node] <= Weights[Heap[Child]]) break;
      Heap[Slot] = Heap[Child];
    }
    Heap[Slot] = Node;
  }

  // Hangs the lightest node under a parent, and puts another node in its place in the heap.
  void MoveLightest(uint16_t Parent, uint16_t Replacement) {
    uint16_t Node = Heap[1];
    if (Node < SymbolCount) TakenLeaves[LeafCount++] = Node;
    Parents[Node] = Parent;
    Weights[Parent] += Weights[Node];
    Heap[1] = Replacement;
    SiftDown(1);
  }

  void JoinTwoLightest() {
    uint16_t Parent = NodeCount++;
    MoveLightest(Parent, Heap[HeapSize--]);
    MoveLightest(Parent, Parent);
  }

  size_t SymbolCount;
  size_t NodeCount;
  size_t HeapSize = 0;
  size_t LeafCount = 0;
  std::array<uint16_t, 2 * MaxSymbols> Weights{};
  std::array<uint16_t, 2 * MaxSymbols> Parents{};
  std::array<uint16_t, MaxSymbols + 1> Heap{};  // from 1
  std::array<uint16_t, MaxSymbols> TakenLeaves{};
};

// Leaves that lay too deep were counted at the longest length, which overfills the code: make room for them.
void LimitLengths(LengthCounts& Counts) {
  size_t Filled = 0;
  for (unsigned Length = 1; Length <= LongestWord; ++Length) Filled += size_t{Counts[Length]} << (LongestWord - Length);
  for (; Filled > size_t{1} << LongestWord; --Filled) {
    --Counts[LongestWord];
    unsigned Shorter = LongestWord - 1;
    while (Counts[Shorter] == 0) --Shorter;
    --Counts[Shorter];
    Counts[Shorter + 1] += 2;
  }
}

}  // namespace

HUFFMAN_CODE BuildHuffmanCode(std::span<const uint16_t> Frequencies) {
  HuffmanTree Tree{Frequencies};
  if (Tree.Leaves().empty()) return {.OnlySymbol = Tree.Root()};
  LengthCounts Counts = Tree.CountDepths();
  LimitLengths(Counts);

  HUFFMAN_CODE Code;
  auto Leaf = Tree.Leaves().begin();
  for (unsigned Length = LongestWord; Length >= 1; --Length)
    for (size_t Each = 0; Each < Counts[Length]; ++Each) Code.Lengths[*Leaf++] = Length;

  std::array<uint16_t, LongestWord + 1> NextWord{};
  for (unsigned Length = 1; Length < LongestWord; ++Length)
    NextWord[Length + 1] = (NextWord[Length] + Counts[Length]) * 2;
  for (size_t Symbol = 0; Symbol < Frequencies.size(); ++Symbol) {
    if (Code.Lengths[Symbol] == 0) continue;
    Code.Words[Symbol] = NextWord[Code.Lengths[Symbol]]++;
    Code.Count = Symbol + 1;
  }
  return Code;
}
