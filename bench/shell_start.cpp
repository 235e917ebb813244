// Starting the hosted machine, running one command in the Shell and leaving.
#include "bench/bench.h"

BENCHMARK(start) {
  constexpr int Runs = 40;
  double Ours = Milliseconds([] { RunShell("ver"); }, Runs);
  double Peer = Milliseconds([] { RunProgram({"bash", "-c", ":"}); }, Runs);
  ReportRatio({"start, ver and leave", Ours}, {"bash -c :", Peer}, "ms", AtMost(15));
}
