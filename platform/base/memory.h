// Pool memory and its owner. All that an image allocates comes from the firmware's pool, so any block can be handed
// to another image, which frees it with FreePool.
#pragma once

#include <new>

#include "platform/base/result.h"

inline constexpr size_t PoolAlignment = 8;

// An uninitialised block.
Result<void*> AllocatePool(size_t Size);

// Takes null too.
void FreePool(const void* Block);

// The one owner of an object in the pool: destroys and frees it.
template <class T>
class Owned {
 public:
  constexpr Owned() = default;
  constexpr Owned(decltype(nullptr)) {}
  constexpr explicit Owned(T* Adopted) : Object(Adopted) {}
  constexpr Owned(Owned&& Other) : Object(Other.Release()) {}
  template <class Derived>
    requires(!std::is_same_v<T, Derived>) && std::is_base_of_v<T, Derived> && std::has_virtual_destructor_v<T>
  constexpr Owned(Owned<Derived>&& Other) : Object(Other.Release()) {}
  constexpr ~Owned() { Reset(); }

  constexpr Owned& operator=(Owned&& Other) {
    Reset(Other.Release());
    return *this;
  }

  constexpr T* Get() const { return Object; }
  constexpr T* operator->() const { return Object; }
  constexpr T& operator*() const { return *Object; }
  constexpr explicit operator bool() const { return Object != nullptr; }

  // Gives the object up, to a caller or to the firmware.
  constexpr T* Release() { return std::exchange(Object, nullptr); }

  constexpr void Reset(T* Adopted = nullptr) {
    if (T* Old = std::exchange(Object, Adopted)) Destroy(Old);
  }

 private:
  static void Destroy(T* Old) {
    const void* Block = Old;
    if constexpr (std::is_polymorphic_v<T>) Block = dynamic_cast<const void*>(Old);
    Old->~T();
    FreePool(Block);
  }

  T* Object = nullptr;
};

// Constructs a T in the pool.
template <class T, class... Arguments>
Result<Owned<T>> Make(Arguments&&... Values) {
  static_assert(alignof(T) <= PoolAlignment);
  void* Block = TRY(AllocatePool(sizeof(T)));
  return Owned<T>{new (Block) T(std::forward<Arguments>(Values)...)};
}

// Runs an action at the end of the scope, unless dismissed: for undoing a step when a later one fails.
template <class Action>
class [[nodiscard]] Finally {
 public:
  Finally(Action Work) : Work(std::move(Work)) {}
  Finally(const Finally&) = delete;
  ~Finally() {
    if (Armed) static_cast<void>(Work());
  }

  void Dismiss() { Armed = false; }

 private:
  Action Work;
  bool Armed = true;
};
