// The routines of platform/image/runtime.cpp.
#pragma once

#include <stddef.h>

extern "C" {
void* memcpy(void* To, const void* From, size_t Size);
// Copies upwards if To lies below From and downwards otherwise, so that overlapping bytes are read
// before they are overwritten.
void* memmove(void* To, const void* From, size_t Size);
void* memset(void* Block, int Value, size_t Size);
int memcmp(const void* First, const void* Second, size_t Size);
void* memchr(const void* Block, int Value, size_t Size);
size_t strlen(const char* Text);
}

#define _LIBCPP_STRING_H_HAS_CONST_OVERLOADS
