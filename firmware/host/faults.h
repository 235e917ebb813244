// Fault injection: makes the Nth allocation or write fail, so that tests reach the paths that handle it.
#pragma once

#include <stdint.h>

#include <functional>

namespace Host {

enum class FAULT { Allocation, FileWrite, VariableWrite };
enum class FAULT_SPAN { Once, FromThenOn };

// The Nth such operation from now fails, the next one being the first.
void InjectFault(FAULT Kind, uint64_t Nth, FAULT_SPAN Span = FAULT_SPAN::Once);

// Ends all injection, and says whether a fault struck since it was injected.
bool ClearFaults();

// In place of counting: the judge is asked at each operation whether it fails, until ClearFaults.
void JudgeFaults(std::function<bool(FAULT Kind)> Judge);

// Asked by whoever is about to do such an operation: counts it, and says whether it must fail.
bool FaultStrikes(FAULT Kind);

}  // namespace Host
