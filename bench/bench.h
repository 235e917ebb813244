// The benchmarks' harness. A benchmark measures Corvane and a peer in the same run, and reports their ratio.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// BENCHMARK(copy) { ReportRatio(...); }
#define BENCHMARK(Name)                                                        \
  static void Benchmark_##Name();                                              \
  static const bool Registered_##Name = AddBenchmark(#Name, Benchmark_##Name); \
  static void Benchmark_##Name()

bool AddBenchmark(const char* Name, void (*Run)());

// What bench/run does with its arguments: the exit status is 0 when every figure met its target.
int RunBenchmarks(std::span<const char* const> Arguments);

struct TARGET {
  double Limit;
  bool IsUpperLimit;
};
constexpr TARGET AtMost(double Limit) { return {Limit, true}; }
constexpr TARGET AtLeast(double Limit) { return {Limit, false}; }

struct MEASUREMENT {
  std::string What;
  double Value;
};

// A row of the table: ours divided by the peer's, held to a target.
void ReportRatio(const MEASUREMENT& Ours, const MEASUREMENT& Peer, const char* Unit, TARGET Target);

// A row without a peer, and one without a target either.
void ReportValue(const MEASUREMENT& Ours, const char* Unit, TARGET Target);
void ReportValue(const MEASUREMENT& Ours, const char* Unit);

// The shortest of some runs.
double Milliseconds(const std::function<void()>& Work, int Runs = 3);

// Runs a program to its end, without input, and throws unless it succeeds.
void RunProgram(const std::vector<std::string>& Arguments, const std::filesystem::path& Output = "/dev/null");

// Runs one line in the Shell of the hosted machine, with the scratch folder as FS0:.
void RunShell(const std::string& Line, const std::filesystem::path& Output = "/dev/null");

// The same, and gives the most memory that the machine's process held at any time.
double PeakMebibytesOfShell(const std::string& Line);

std::filesystem::path BuildFolder();

// Empty at the start of each benchmark, and removed after it.
std::filesystem::path ScratchFolder();
