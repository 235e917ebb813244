// The platform's log of how long the steps of a boot took, and the table in which an operating system is told of it.
// No standard has these: the protocol and its GUID are Corvane's own.
#pragma once

#include "platform/uefi/types.h"

struct PERFORMANCE_TIMER {
  uint64_t Frequency;   // in Hz
  uint64_t StartValue;  // above EndValue for a timer that counts down
  uint64_t EndValue;
  uint64_t Now;
};

// As a time of a measurement, stands for the timer's start value.
inline constexpr uint64_t PerformanceTimerStart = 1;

struct PERFORMANCE_MEASUREMENT {
  EFI_HANDLE Handle;  // these three may be null
  const char* Token;
  const char* Module;
  uint32_t Identifier;
  uint64_t StartTime;
  uint64_t EndTime;  // 0 while it runs
};

struct PERFORMANCE_PROTOCOL {
  static constexpr EFI_GUID Guid = "96966EDD-CACA-4494-8C21-4390FCCD0BF7"_guid;

  EFI_STATUS (*Start)(PERFORMANCE_PROTOCOL* This, EFI_HANDLE Handle, const char* Token, const char* Module,
                      uint32_t Identifier);
  EFI_STATUS (*End)(PERFORMANCE_PROTOCOL* This, EFI_HANDLE Handle, const char* Token, const char* Module,
                    uint32_t Identifier);
  EFI_STATUS (*GetMeasurement)(PERFORMANCE_PROTOCOL* This, size_t Index, PERFORMANCE_MEASUREMENT* Measurement);
  EFI_STATUS (*ReadTimer)(PERFORMANCE_PROTOCOL* This, PERFORMANCE_TIMER* Timer);
};

// The variable that holds the table's address, in eight bytes.
inline constexpr char16_t PerformanceTableVariable[] = u"PerfDataMemAddr";
inline constexpr EFI_GUID PERFORMANCE_TABLE_GUID = "76B6BDFA-2ACD-4462-9E3F-CB58C969D937"_guid;

inline constexpr uint32_t PERFORMANCE_TABLE_SIGNATURE = 0x66726550;  // "Perf"

struct PERFORMANCE_RECORD {
  char Name[28];
  uint32_t Milliseconds;
};

struct PERFORMANCE_TABLE_HEADER {
  uint64_t BootToOsTime;
  uint64_t S3ResumeTime;
  uint32_t S3EntryCount;
  PERFORMANCE_RECORD S3Entries[50];
  uint32_t Padding;
  uint64_t TimerKilohertz;
  uint64_t BdsTicks;
  uint32_t RecordCount;
  uint32_t Signature;
};
static_assert(sizeof(PERFORMANCE_TABLE_HEADER) == 1648 && offsetof(PERFORMANCE_TABLE_HEADER, TimerKilohertz) == 1624);

struct PERFORMANCE_TABLE {
  PERFORMANCE_TABLE_HEADER Header;
  PERFORMANCE_RECORD Records[460];
};
