// bench/run's harness, with benchmarks of its own: the verdicts of the table become the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "bench/bench.h"

// Registers five small benchmarks with known outcomes, then runs the harness inside the test
// process and checks its exit status and both output streams. Two of them, fast and rate, meet
// their targets, slow and thin miss theirs, and broken throws. The status is 0 for success, 1 for
// a missed target or a failed benchmark, and 2 for wrong arguments.
BENCHMARK(fast) {
  ReportRatio({"ours", 1}, {"peer", 2}, "s", AtMost(1));
  ReportValue({"size", 10}, "KiB", AtMost(10));
}
BENCHMARK(slow) { ReportRatio({"ours", 3}, {"peer", 2}, "s", AtMost(1.4)); }
// The ratio is 2 / 4 = 0.5, exactly the limit, which still counts as met.
BENCHMARK(rate) { ReportRatio({"ours", 2}, {"peer", 4}, "MiB/s", AtLeast(0.5)); }
BENCHMARK(thin) { ReportValue({"rate", 0.2}, "MiB/s", AtLeast(0.25)); }
BENCHMARK(broken) { throw std::runtime_error{"the peer is missing"}; }

namespace {

using testing::HasSubstr;

struct RUN {
  int Status;
  std::string Output;
  std::string Errors;
};

RUN RunWith(std::vector<const char*> Arguments) {
  // The harness expects the program's name first, as in argv.
  Arguments.insert(Arguments.begin(), "benchmarks");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int Status = RunBenchmarks(Arguments);
  std::string Output = testing::internal::GetCapturedStdout();
  return {Status, Output, testing::internal::GetCapturedStderr()};
}

TEST(BenchmarkHarness, ExitsWithOneWhenAFigureMissesItsTarget) {
  struct CASE {
    std::vector<const char*> Arguments;
    int Status;
  };
  // A name selects by substring, and no argument runs everything.
  for (const auto& [Arguments, Status] : {CASE{{"fast"}, 0},
                                          {{"rate"}, 0},
                                          {{"slow"}, 1},
                                          {{"thin"}, 1},
                                          {{"broken"}, 1},
                                          {{"r"}, 1},  // rate and broken
                                          {{}, 1}})
    EXPECT_EQ(RunWith(Arguments).Status, Status) << (Arguments.empty() ? "all" : Arguments[0]);

  RUN Slow = RunWith({"slow"});
  // The ratio is 3 / 2, shown with two decimals, while the limit is printed as it was given.
  EXPECT_THAT(Slow.Output, HasSubstr("1.50  <= 1.4   MISSED\n"));
  EXPECT_EQ(Slow.Errors, "Targets missed: 1\n");
}

TEST(BenchmarkHarness, HelpNamesTheBenchmarks) {
  // Sorted by name, not in the order of registration above.
  constexpr std::string_view Names = "The benchmarks: broken fast rate slow thin\n";
  for (const char* Option : {"--help", "-h"}) {
    RUN Help = RunWith({Option});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_THAT(Help.Output, testing::StartsWith("usage: bench/run [NAME]\n"));
    EXPECT_THAT(Help.Output, HasSubstr(Names));
  }
  for (std::vector<const char*> Wrong : {std::vector{"--fast"}, {"fast", "slow"}}) {
    RUN Refused = RunWith(Wrong);
    EXPECT_EQ(Refused.Status, 2);
    // A refusal goes to the error stream alone.
    EXPECT_EQ(Refused.Output, "");
    EXPECT_THAT(Refused.Errors, HasSubstr(Names));
  }
  RUN Unknown = RunWith({"nothing"});
  EXPECT_EQ(Unknown.Status, 2);
  EXPECT_EQ(Unknown.Errors, "No benchmark is named nothing; bench/run --help lists them.\n");
}

}  // namespace
