// An array that keeps its spare room where it was last changed, so that a change costs as much as its distance from the
// one before, whatever the array's size.
#pragma once

#include "platform/base/vector.h"

template <class T>
  requires std::is_trivially_copyable_v<T>
class GapBuffer {
 public:
  GapBuffer() = default;
  explicit GapBuffer(Vector<T> Content) : Items(std::move(Content)) {}

  size_t size() const { return Items.size() - GapSize; }
  auto& operator[](this auto&& Self, size_t Index) {
    return Self.Items[Index < Self.GapStart ? Index : Index + Self.GapSize];
  }

  // After this, growing by so many items cannot fail.
  Result<> MakeRoom(size_t Count) {
    if (Count <= GapSize) return {};
    const size_t NewGapSize = Count + size() / SpareShare + LeastSpare;
    Vector<T> Larger;
    TRY(Larger.Reserve(size() + NewGapSize));
    TRY(Larger.AppendAll(std::span{Items}.first(GapStart)));
    TRY(Larger.Resize(GapStart + NewGapSize));
    TRY(Larger.AppendAll(std::span{Items}.subspan(GapStart + GapSize)));
    Items = std::move(Larger);
    GapSize = NewGapSize;
    return {};
  }

  // A failure changes nothing. Source must lie outside this buffer.
  Result<> Replace(size_t Index, size_t Count, std::span<const T> Source) {
    if (Source.size() > Count) TRY(MakeRoom(Source.size() - Count));
    Erase(Index, Count);
    for (const T& Item : Source) Items[GapStart++] = Item;
    GapSize -= Source.size();
    return {};
  }

  Result<> Insert(size_t Index, const T& Item) { return Replace(Index, 0, {&Item, 1}); }

  void Erase(size_t Index, size_t Count) {
    if (Index > size() || Count > size() - Index) __builtin_trap();
    MoveGap(Index);
    GapSize += Count;
  }

  // Some items in one piece, which holds until the next call that is not const.
  std::span<const T> Gather(size_t Index, size_t Count) {
    MoveGap(Index + Count);
    return {Items.data() + Index, Count};
  }

 private:
  // Growing in proportion keeps its cost for each item constant.
  static constexpr size_t SpareShare = 8;
  static constexpr size_t LeastSpare = 64;

  void MoveGap(size_t Index) {
    if (Index < GapStart) Move(Index + GapSize, Index, GapStart - Index);
    if (Index > GapStart) Move(GapStart, GapStart + GapSize, Index - GapStart);
    GapStart = Index;
  }

  void Move(size_t To, size_t From, size_t Count) {
    if (Count > 0 && To != From) __builtin_memmove(Items.data() + To, Items.data() + From, Count * sizeof(T));
  }

  Vector<T> Items;  // with the gap
  size_t GapStart = 0;
  size_t GapSize = 0;
};
