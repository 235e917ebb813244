// Stacks are switched with getcontext and setcontext, as AddressSanitizer warns of every use of swapcontext.
#include "firmware/host/core/fiber.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "firmware/host/core/sanitizer.h"

namespace Host {
namespace {

constexpr size_t StackSize = 8 << 20;
constexpr size_t GuardSize = 64 << 10;

constinit Fiber* Entering;

// Returns when somebody switches back to From.
[[gnu::no_sanitize_address]] void Switch(ucontext_t& From, const ucontext_t& To) {
  volatile bool Back = false;
  getcontext(&From);
  if (Back) return;
  Back = true;
  setcontext(&To);
}

}  // namespace

Fiber::Fiber(std::function<void()> Work) : Work(std::move(Work)) {
  void* Mapping = mmap(nullptr, StackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (Mapping == MAP_FAILED) {
    perror("corvane: no memory for the firmware's stack");
    abort();
  }
  mprotect(Mapping, GuardSize, PROT_NONE);
  Stack = WritableBytesAt(Mapping, StackSize);
  getcontext(&Inner);
  Inner.uc_stack = {.ss_sp = Stack.data(), .ss_size = Stack.size()};
  Inner.uc_link = nullptr;
  makecontext(&Inner, Begin, 0);
}

Fiber::~Fiber() {
  // Only from inside can the sanitizer be told to release what it keeps for this stack.
  Dropped = true;
  if (Paused) Enter();
  Sanitizer::ForgetStack(Stack);
  munmap(Stack.data(), Stack.size());
}

void Fiber::Begin() {
  Fiber& Self = *Entering;
  Self.OuterStack = Sanitizer::EnteredStack(nullptr);
  Self.Work();
  Self.LeaveForGood();
}

void Fiber::Enter() {
  Entering = this;
  Inside = true;
  Paused = false;
  Sanitizer::ExcuseLeaks(true);  // dropped work cannot free what it holds
  void* Saved = nullptr;
  Sanitizer::LeavingStack(&Saved, Stack);
  Switch(Outer, Inner);
  Sanitizer::EnteredStack(Saved);
  Sanitizer::ExcuseLeaks(false);
  Inside = false;
}

void Fiber::Leave() {
  Paused = true;
  void* Saved = nullptr;
  Sanitizer::LeavingStack(&Saved, OuterStack);
  Switch(Inner, Outer);
  OuterStack = Sanitizer::EnteredStack(Saved);
  if (Dropped) LeaveForGood();
}

[[gnu::no_sanitize_address]] void Fiber::LeaveForGood() {
  Sanitizer::LeavingStack(nullptr, OuterStack);
  setcontext(&Outer);
  __builtin_trap();
}

}  // namespace Host
