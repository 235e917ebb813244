// What the machine tells AddressSanitizer and asks of it. In a build without it, all of this does nothing.
#pragma once

#include <string>

#include "platform/base/bytes.h"

namespace Host::Sanitizer {

// False for memory that is known to be freed or out of bounds.
bool IsAddressable(const void* Start, size_t Size);

// The calls that led to the allocation of a heap block, one on each line, without the machine's own.
std::string DescribeAllocation(const void* Block);
void PrintStack();

// A switch of stacks is announced before it and confirmed after it, which gives the stack that was left. Saved keeps
// the sanitizer's state of the stack that is being left or has been entered; it is null for one that will never go on.
void LeavingStack(void** Saved, ByteView Target);
ByteView EnteredStack(void* Saved);

// Forgets the frames on a stack that was dropped.
void ForgetStack(ByteView Stack);

// What is allocated while this is on is not reported as the process's leak.
void ExcuseLeaks(bool On);

}  // namespace Host::Sanitizer
