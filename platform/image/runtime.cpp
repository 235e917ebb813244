// What the compiler expects of a C library and a C++ runtime, for an image that has neither.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

// UEFI turns alignment checks off (UEFI 2.10, 2.3.6), but device memory still wants aligned words, and these routines
// may be pointed at it. So words are moved only where both sides can be aligned.
using Word [[gnu::may_alias]] = uint64_t;

bool IsAligned(const void* Address) { return reinterpret_cast<uintptr_t>(Address) % sizeof(Word) == 0; }

bool AlignAlike(const void* First, const void* Second) {
  return (reinterpret_cast<uintptr_t>(First) ^ reinterpret_cast<uintptr_t>(Second)) % sizeof(Word) == 0;
}

void CopyUpwards(uint8_t* To, const uint8_t* From, size_t Size) {
  if (AlignAlike(To, From)) {
    for (; Size && !IsAligned(To); --Size) *To++ = *From++;
    for (; Size >= sizeof(Word); Size -= sizeof(Word), To += sizeof(Word), From += sizeof(Word))
      *reinterpret_cast<Word*>(To) = *reinterpret_cast<const Word*>(From);
  }
  while (Size--) *To++ = *From++;
}

void CopyDownwards(uint8_t* To, const uint8_t* From, size_t Size) {
  if (AlignAlike(To, From)) {
    for (; Size && !IsAligned(To + Size); --Size) To[Size - 1] = From[Size - 1];
    for (; Size >= sizeof(Word); Size -= sizeof(Word))
      reinterpret_cast<Word*>(To + Size)[-1] = reinterpret_cast<const Word*>(From + Size)[-1];
  }
  while (Size--) To[Size] = From[Size];
}

}  // namespace

extern "C" {

void* memcpy(void* To, const void* From, size_t Size) {
  CopyUpwards(static_cast<uint8_t*>(To), static_cast<const uint8_t*>(From), Size);
  return To;
}

void* memmove(void* To, const void* From, size_t Size) {
  (To < From ? CopyUpwards : CopyDownwards)(static_cast<uint8_t*>(To), static_cast<const uint8_t*>(From), Size);
  return To;
}

void* memset(void* Block, int Value, size_t Size) {
  auto* To = static_cast<uint8_t*>(Block);
  auto Byte = static_cast<uint8_t>(Value);
  for (; Size && !IsAligned(To); --Size) *To++ = Byte;
  for (; Size >= sizeof(Word); Size -= sizeof(Word), To += sizeof(Word))
    *reinterpret_cast<Word*>(To) = Byte * 0x0101010101010101ULL;
  while (Size--) *To++ = Byte;
  return Block;
}

int memcmp(const void* First, const void* Second, size_t Size) {
  auto* Left = static_cast<const uint8_t*>(First);
  auto* Right = static_cast<const uint8_t*>(Second);
  for (size_t Index = 0; Index < Size; ++Index)
    if (Left[Index] != Right[Index]) return Left[Index] - Right[Index];
  return 0;
}

void* memchr(const void* Block, int Value, size_t Size) {
  for (auto* Byte = static_cast<const uint8_t*>(Block); Size--; ++Byte)
    if (*Byte == static_cast<uint8_t>(Value)) return const_cast<uint8_t*>(Byte);
  return nullptr;
}

size_t strlen(const char* Text) {
  size_t Length = 0;
  while (Text[Length]) ++Length;
  return Length;
}

void __cxa_pure_virtual() { __builtin_trap(); }

}  // extern "C"

// A virtual destructor refers to these, but objects are freed by their owners and never by `delete`.
void operator delete(void*) noexcept { __builtin_trap(); }
void operator delete(void*, size_t) noexcept { __builtin_trap(); }
