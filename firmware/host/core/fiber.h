// A second stack in the one thread, so that work on it can be paused in the middle of a call, or dropped for good.
#pragma once

#include <ucontext.h>

#include <functional>

#include "platform/base/bytes.h"

namespace Host {

class Fiber {
 public:
  explicit Fiber(std::function<void()> Work);
  Fiber(const Fiber&) = delete;

  // Unfinished work is dropped without running its destructors.
  ~Fiber();

  // From outside: starts the work or lets it go on, and returns when it leaves or ends.
  void Enter();

  // From inside.
  void Leave();
  [[noreturn]] void LeaveForGood();

  bool IsInside() const { return Inside; }

 private:
  static void Begin();

  std::function<void()> Work;
  ByteSpan Stack;
  ByteView OuterStack;
  ucontext_t Inner;
  ucontext_t Outer;
  bool Inside = false;
  bool Paused = false;
  bool Dropped = false;
};

}  // namespace Host
