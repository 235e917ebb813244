// Shared ownership of an object in the pool. The count is not guarded: all its owners work at one task priority.
#pragma once

#include "platform/base/memory.h"

// The base class of what can be shared.
class Shareable {
  template <class>
  friend class Shared;

  size_t References = 0;
};

template <class T>
class Shared {
 public:
  Shared() = default;
  Shared(Owned<T> First) : Shared(First.Release()) {}
  Shared(const Shared& Other) : Shared(Other.Object) {}
  Shared(Shared&& Other) : Object(std::exchange(Other.Object, nullptr)) {}

  // One more owner of an object that is shared already.
  explicit Shared(T* Existing) : Object(Existing) {
    if (Object) ++Object->References;
  }

  ~Shared() {
    if (Object && --Object->References == 0) Owned<T>{Object}.Reset();
  }

  Shared& operator=(Shared Other) {
    std::swap(Object, Other.Object);
    return *this;
  }

  T* Get() const { return Object; }
  T* operator->() const { return Object; }
  T& operator*() const { return *Object; }
  explicit operator bool() const { return Object != nullptr; }
  bool IsSoleOwner() const { return Object->References == 1; }

 private:
  T* Object = nullptr;
};
