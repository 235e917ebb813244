/*
 * Holds a table of named benchmarks, filled while static objects are initialised, and runs those
 * whose names contain the command line's argument. Each gets a new scratch folder, times its work
 * and prints rows that may hold the result to a target. A missed target adds to a shared count and
 * the run goes on; an exception ends its own benchmark and the next one starts. Either makes the
 * exit status 1.
 */
#include "bench/bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <string_view>

namespace {

// A static inside a function is built at the first call, so a benchmark may register from another
// file whatever order the files are initialised in. The map runs them sorted by name.
auto& Benchmarks() {
  static std::map<std::string, void (*)()> All;
  return All;
}

int Misses = 0;  // of targets, since the run began

// A value equal to the limit meets it. A ratio of 0 / 0 is NaN, which fails either comparison and
// counts as missed.
void PrintVerdict(double Value, TARGET Target) {
  bool Met = Target.IsUpperLimit ? Value <= Target.Limit : Value >= Target.Limit;
  Misses += !Met;
  std::printf("  %s %-5g %s\n", Target.IsUpperLimit ? "<=" : ">=", Target.Limit, Met ? "met" : "MISSED");
}

void PrintMeasurement(int Width, const MEASUREMENT& Measurement, const char* Unit) {
  std::printf("%-*s %10.2f %-6s", Width, Measurement.What.c_str(), Measurement.Value, Unit);
}

bool RunBenchmark(const std::string& Name, void (*Run)()) {
  bool Finished = true;
  std::filesystem::create_directory(ScratchFolder());
  try {
    Run();
  } catch (const std::exception& Error) {
    std::printf("%s failed: %s\n", Name.c_str(), Error.what());
    Finished = false;
  }
  std::fflush(stdout);
  // Reached after a failure too, as the exception ends in the catch above, so the next benchmark
  // finds no leftovers.
  std::filesystem::remove_all(ScratchFolder());
  return Finished;
}

std::vector<std::string> ShellCommand(const std::string& Line) {
  std::vector<std::string> Arguments{
      BuildFolder() / "corvane", "--dir", ScratchFolder(), "--", "-nostartup", "-nomap", "-noversion", "-exit"};
  // Splits at each space, without quoting, so two spaces in a row give an empty argument. In "cp a
  // b", End is 2, then 4, then npos, which takes the rest and ends the loop.
  for (size_t Start = 0, End = 0; End != std::string::npos; Start = End + 1) {
    End = Line.find(' ', Start);
    Arguments.push_back(Line.substr(Start, End - Start));
  }
  return Arguments;
}

constexpr int OursWidth = 44;
constexpr int PeerWidth = 28;

constexpr int FailureStatus = 1;  // a figure missed its target, or a benchmark could not finish
constexpr int UsageStatus = 2;

void PrintUsage(std::FILE* Stream) {
  std::fprintf(Stream,
               "usage: bench/run [NAME]\n"
               "Runs the benchmarks whose names hold NAME, or all of them, each beside its peer. It exits with %d\n"
               "when a figure misses its target or a benchmark cannot finish.\n"
               "The benchmarks:",
               FailureStatus);
  for (auto& [Name, Run] : Benchmarks()) std::fprintf(Stream, " %s", Name.c_str());
  std::fprintf(Stream, "\n");
}

}  // namespace

bool AddBenchmark(const char* Name, void (*Run)()) { return Benchmarks().emplace(Name, Run).second; }

void ReportRatio(const MEASUREMENT& Ours, const MEASUREMENT& Peer, const char* Unit, TARGET Target) {
  PrintMeasurement(OursWidth, Ours, Unit);
  PrintMeasurement(PeerWidth, Peer, Unit);
  // The verdict uses the unrounded ratio: 1.504 prints as 1.50 and still misses an upper limit of
  // 1.5.
  std::printf("%6.2f", Ours.Value / Peer.Value);
  PrintVerdict(Ours.Value / Peer.Value, Target);
}

void ReportValue(const MEASUREMENT& Ours, const char* Unit, TARGET Target) {
  PrintMeasurement(OursWidth, Ours, Unit);
  // Fills the columns of the peer, 28 + 18, and of the ratio, 6, so that the targets line up.
  std::printf("%*s", PeerWidth + 24, "");
  PrintVerdict(Ours.Value, Target);
}

void ReportValue(const MEASUREMENT& Ours, const char* Unit) {
  PrintMeasurement(OursWidth, Ours, Unit);
  std::printf("\n");
}

double Milliseconds(const std::function<void()>& Work, int Runs) {
  double Shortest = std::numeric_limits<double>::infinity();
  for (int Run = 0; Run < Runs; ++Run) {
    auto Start = std::chrono::steady_clock::now();
    Work();
    std::chrono::duration<double, std::milli> Taken = std::chrono::steady_clock::now() - Start;
    Shortest = std::min(Shortest, Taken.count());
  }
  return Shortest;
}

void RunProgram(const std::vector<std::string>& Arguments, const std::filesystem::path& Output) {
  std::vector<char*> Pointers;
  for (auto& Argument : Arguments) Pointers.push_back(const_cast<char*>(Argument.c_str()));
  Pointers.push_back(nullptr);

  posix_spawn_file_actions_t Files;
  posix_spawn_file_actions_init(&Files);
  posix_spawn_file_actions_addopen(&Files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Files, STDOUT_FILENO, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Child = 0;
  int Error = posix_spawnp(&Child, Pointers[0], &Files, nullptr, Pointers.data(), environ);
  posix_spawn_file_actions_destroy(&Files);

  int Status = 0;
  // After a failed spawn there is no child to wait for, so Error is tested first. Status is
  // nonzero for a nonzero exit as well as for death by a signal.
  if (Error || waitpid(Child, &Status, 0) != Child || Status != 0)
    throw std::runtime_error(Arguments.front() + " ... " + Arguments.back() + " did not succeed");
}

void RunShell(const std::string& Line, const std::filesystem::path& Output) { RunProgram(ShellCommand(Line), Output); }

// Through time(1), as the peak of a child of our own would begin at this program's size.
double PeakMebibytesOfShell(const std::string& Line) {
  auto Report = ScratchFolder() / "peak";
  auto Arguments = ShellCommand(Line);
  Arguments.insert(Arguments.begin(), {"time", "--format=%M", "--output", Report});
  RunProgram(Arguments);
  double Kibibytes = 0;
  std::ifstream{Report} >> Kibibytes;
  return Kibibytes / 1024;
}

std::filesystem::path BuildFolder() { return BUILD_FOLDER; }

std::filesystem::path ScratchFolder() {
  // The process id keeps two runs at the same time apart.
  return std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()));
}

int RunBenchmarks(std::span<const char* const> Arguments) {
  std::string_view Wanted = Arguments.size() > 1 ? Arguments[1] : "";
  if (Wanted == "--help" || Wanted == "-h") return PrintUsage(stdout), 0;
  if (Arguments.size() > 2 || Wanted.starts_with('-')) return PrintUsage(stderr), UsageStatus;

  Misses = 0;
  bool Found = false;
  bool AllFinished = true;
  for (auto& [Name, Run] : Benchmarks()) {
    // An empty Wanted is part of every name, so all of them run.
    if (!Name.contains(Wanted)) continue;
    if (!Found) std::printf("%-*s%-*s%6s  %s\n", OursWidth + 18, "Corvane", PeerWidth + 18, "peer", "ratio", "target");
    Found = true;
    // The &= has no short circuit, so the rest still run after one fails.
    AllFinished &= RunBenchmark(Name, Run);
  }
  if (!Found) {
    std::fprintf(stderr, "No benchmark is named %s; bench/run --help lists them.\n", std::string{Wanted}.c_str());
    return UsageStatus;
  }
  if (Misses != 0) std::fprintf(stderr, "Targets missed: %d\n", Misses);
  return AllFinished && Misses == 0 ? 0 : FailureStatus;
}
