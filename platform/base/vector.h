// A growable array whose growth can fail. What only looks is named as in the standard library, so that spans and
// algorithms take a Vector; what changes it is named as the rest of our code, and leaves it as it was on failure.
#pragma once

#include <span>

#include "platform/base/memory.h"

template <class T>
class Vector {
 public:
  using value_type = T;

  constexpr Vector() = default;
  constexpr Vector(Vector&& Other) { Swap(Other); }
  constexpr ~Vector() {
    if (!Items) return;
    Clear();
    FreePool(Items);
  }

  constexpr Vector& operator=(Vector&& Other) {
    Vector Taken{std::move(Other)};
    Swap(Taken);
    return *this;
  }

  static Result<Vector> From(std::span<const T> Source) {
    Vector Copy;
    TRY(Copy.AppendAll(Source));
    return Copy;
  }

  // Count default (for numbers, zero) items.
  static Result<Vector> OfSize(size_t Count) {
    Vector Made;
    TRY(Made.Resize(Count));
    return Made;
  }

  // Takes over a pool block, such as one that the firmware returned.
  static Vector Adopt(T* Block, size_t Count) {
    Vector Owner;
    Owner.Items = Block;
    Owner.Count = Owner.Room = Count;
    return Owner;
  }

  // Gives the block up (null if there is none); the caller frees it with FreePool.
  T* Release() {
    Count = Room = 0;
    return std::exchange(Items, nullptr);
  }

  constexpr size_t size() const { return Count; }
  constexpr size_t capacity() const { return Room; }
  constexpr bool empty() const { return Count == 0; }
  constexpr T* data() { return Items; }
  constexpr const T* data() const { return Items; }
  constexpr T* begin() { return Items; }
  constexpr const T* begin() const { return Items; }
  constexpr T* end() { return Items + Count; }
  constexpr const T* end() const { return Items + Count; }
  constexpr auto& operator[](this auto&& Self, size_t Index) {
    if (Index >= Self.Count) __builtin_trap();
    return Self.data()[Index];
  }
  constexpr auto& front(this auto&& Self) { return Self[0]; }
  constexpr auto& back(this auto&& Self) { return Self[Self.Count - 1]; }

  bool Contains(const T& Wanted) const {
    return FindIf([&](const T& Item) { return Item == Wanted; }) != nullptr;
  }

  // The first item that matches, or null.
  auto* FindIf(this auto&& Self, auto Matches) {
    for (auto& Item : Self)
      if (Matches(Item)) return &Item;
    return decltype(Self.data()){};
  }

  // Makes room for Total items, so that growing to that size cannot fail.
  Result<> Reserve(size_t Total) {
    if (Total <= Room) return {};
    static_assert(alignof(T) <= PoolAlignment);
    if (Total > SIZE_MAX / 2 / sizeof(T)) return EFI_OUT_OF_RESOURCES;
    if (Total < Room * 2) Total = Room * 2;
    auto* Block = static_cast<T*>(TRY(AllocatePool(Total * sizeof(T))));
    Relocate(Block, Items, Count);
    FreePool(std::exchange(Items, Block));
    Room = Total;
    return {};
  }

  Result<> Resize(size_t Total) {
    TRY(Reserve(Total));
    for (size_t Index = Count; Index < Total; ++Index) new (Items + Index) T();
    if (Total < Count) Truncate(Total);
    Count = Total;
    return {};
  }

  Result<> Append(T Item) {
    if (Count == Room) TRY(Reserve(Count ? Count + 1 : FirstRoom));
    new (Items + Count++) T(std::move(Item));
    return {};
  }

  Result<> Insert(size_t Index, T Item) {
    TRY(OpenGap(Index, 1));
    new (Items + Index) T(std::move(Item));
    return {};
  }

  Result<> AppendAll(std::span<const T> Source) { return InsertAll(Count, Source); }

  // Source must lie outside this vector.
  Result<> InsertAll(size_t Index, std::span<const T> Source) {
    if (Source.empty()) return {};
    TRY(OpenGap(Index, Source.size()));
    if constexpr (std::is_trivially_copyable_v<T>) {
      __builtin_memcpy(static_cast<void*>(Items + Index), Source.data(), Source.size_bytes());
    } else {
      for (const T& Item : Source) new (Items + Index++) T(Item);
    }
    return {};
  }

  void Erase(size_t Index, size_t Length = 1) {
    if (Index > Count || Length > Count - Index) __builtin_trap();
    if (Length == 0) return;
    for (T& Item : std::span{Items + Index, Length}) Item.~T();
    Relocate(Items + Index, Items + Index + Length, Count - Index - Length);
    Count -= Length;
  }

  // Returns how many items went.
  size_t EraseIf(auto Matches) {
    size_t Kept = 0;
    for (T& Item : *this) {
      if (Matches(Item)) continue;
      if (&Item != Items + Kept) Items[Kept] = std::move(Item);
      ++Kept;
    }
    size_t Erased = Count - Kept;
    Truncate(Kept);
    return Erased;
  }

  T Take(size_t Index) {
    T Item = std::move((*this)[Index]);
    Erase(Index);
    return Item;
  }

  T TakeLast() { return Take(Count - 1); }

  // Keeps at most Total items, and the block.
  constexpr void Truncate(size_t Total) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (Total < Count) Count = Total;
    } else {
      while (Count > Total) Items[--Count].~T();
    }
  }

  // Keeps the block; `Items = {}` frees it.
  constexpr void Clear() { Truncate(0); }

 private:
  static constexpr size_t FirstRoom = 4;

  constexpr void Swap(Vector& Other) {
    std::swap(Items, Other.Items);
    std::swap(Count, Other.Count);
    std::swap(Room, Other.Room);
  }

  Result<> OpenGap(size_t Index, size_t Length) {
    if (Index > Count) __builtin_trap();
    TRY(Reserve(Count + Length));
    Relocate(Items + Index + Length, Items + Index, Count - Index);
    Count += Length;
    return {};
  }

  // Moves items to raw memory, which may overlap them, and leaves raw memory behind.
  static void Relocate(T* To, T* From, size_t Length) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (Length) __builtin_memmove(static_cast<void*>(To), From, Length * sizeof(T));
    } else {
      for (size_t Step = 0; Step < Length; ++Step) {
        size_t Index = To < From ? Step : Length - 1 - Step;
        new (To + Index) T(std::move(From[Index]));
        From[Index].~T();
      }
    }
  }

  T* Items = nullptr;
  size_t Count = 0;
  size_t Room = 0;
};
