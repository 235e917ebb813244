// A script's loop through for, if and set, beside the same loop in bash; and how its time and memory grow.
#include <fstream>

#include "bench/bench.h"

namespace {

constexpr int InnerPasses = 1000;
constexpr int Runs = 5;

// Writes the script and gives its name. It fails unless its last pass ran.
std::string WriteScript(int Passes) {
  std::string Name = "loop" + std::to_string(Passes) + ".nsh";
  std::ofstream{ScratchFolder() / Name} << "@echo -off\n"
                                        << "for %a run (1 " << Passes / InnerPasses << ")\n"
                                        << "  for %b run (1 " << InnerPasses << ")\n"
                                        << "    if %b gt 0 then\n"
                                        << "      set -v last %a.%b\n"
                                        << "    endif\n"
                                        << "  endfor\n"
                                        << "endfor\n"
                                        << "if %last% == " << Passes / InnerPasses << "." << InnerPasses << " then\n"
                                        << "  exit 0\n"
                                        << "endif\n"
                                        << "exit 1\n";
  return "fs0:\\" + Name;
}

void RunInBash(int Passes) {
  RunProgram({"bash", "-c",
              "for ((a = 1; a <= $1; ++a)); do for ((b = 1; b <= $2; ++b)); do"
              "  if ((b > 0)); then last=$a.$b; fi; "
              "done; done",
              "loop", std::to_string(Passes / InnerPasses), std::to_string(InnerPasses)});
}

}  // namespace

BENCHMARK(script) {
  constexpr int Passes = 100'000;
  std::string Short = WriteScript(Passes), Long = WriteScript(10 * Passes);
  double Ours = Milliseconds([&] { RunShell(Short); }, Runs);
  double Peer = Milliseconds([] { RunInBash(Passes); }, Runs);
  ReportRatio({"100,000 passes of for, if and set", Ours}, {"bash", Peer}, "ms", AtMost(3));

  // Each side at its best of a few runs, as a single one may meet a slow spell of the machine; the limits leave room
  // for what noise remains.
  constexpr int LongRuns = 3;
  ReportRatio({"1,000,000 passes", Milliseconds([&] { RunShell(Long); }, LongRuns)}, {"100,000 passes", Ours}, "ms",
              AtMost(11));
  ReportRatio({"1,000,000 passes, peak memory", PeakMebibytesOfShell(Long)},
              {"100,000 passes", PeakMebibytesOfShell(Short)}, "MiB", AtMost(1.05));
}
