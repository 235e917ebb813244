// The one place that knows whether AddressSanitizer is there.
#include "firmware/host/core/sanitizer.h"

#if __has_feature(address_sanitizer)

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

namespace Host::Sanitizer {

// Passes the machine's questions and announcements on to the AddressSanitizer and LeakSanitizer
// runtimes, or answers them with stubs where the sanitizer is not built in. Both halves define the
// same functions, so callers need no conditions of their own, and a change to a signature has to
// be made in both.
bool IsAddressable(const void* Start, size_t Size) {
  return !__asan_region_is_poisoned(const_cast<void*>(Start), Size);
}

std::string DescribeAllocation(const void* Block) {
  constexpr size_t MostLines = 4;
  void* Frames[24];
  int Thread = 0;
  size_t Depth = __asan_get_alloc_stack(const_cast<void*>(Block), Frames, std::size(Frames), &Thread);
  std::string Text;
  size_t Lines = 0;
  // Frame 0 is the allocation function itself, so the search starts at 1. Frames skipped below do
  // not count towards MostLines, so deeper ones still get their turn.
  for (size_t Index = 1; Index < Depth && Lines < MostLines; ++Index) {
    char Buffer[512] = {};
    __sanitizer_symbolize_pc(Frames[Index], "%L", Buffer, sizeof Buffer);
    std::string_view Place{Buffer};
    if (Place.contains("host/core/") || Place.contains("platform/base/") || Place.contains("include/c++/")) continue;
    Text.append("\n    from ").append(Place);
    ++Lines;
  }
  return Text;
}

void PrintStack() { __sanitizer_print_stack_trace(); }

void LeavingStack(void** Saved, ByteView Target) {
  __sanitizer_start_switch_fiber(Saved, Target.data(), Target.size());
}

ByteView EnteredStack(void* Saved) {
  const void* Start = nullptr;
  size_t Size = 0;
  __sanitizer_finish_switch_fiber(Saved, &Start, &Size);
  return BytesAt(Start, Size);
}

void ForgetStack(ByteView Stack) { __asan_unpoison_memory_region(Stack.data(), Stack.size()); }
void ExcuseLeaks(bool On) { On ? __lsan_disable() : __lsan_enable(); }

}  // namespace Host::Sanitizer

#else

namespace Host::Sanitizer {

// Nothing is known to be bad here, so a check built on this passes.
bool IsAddressable(const void*, size_t) { return true; }
std::string DescribeAllocation(const void*) { return {}; }
void PrintStack() {}
void LeavingStack(void**, ByteView) {}
ByteView EnteredStack(void*) { return {}; }
void ForgetStack(ByteView) {}
void ExcuseLeaks(bool) {}

}  // namespace Host::Sanitizer

#endif
