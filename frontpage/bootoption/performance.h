// Timing the steps of a boot, and handing the timings to the operating system.
#pragma once

#include "platform/base/result.h"

// These do nothing on a platform without a performance log.
void StartMeasurement(const char* Token, const char* Module = nullptr, uint32_t Identifier = 0);
void EndMeasurement(const char* Token, const char* Module = nullptr, uint32_t Identifier = 0);

// Fills the table that "PerfDataMemAddr" points to with the finished measurements.
Result<> RecordBootPerformance();
