// eficompress beside gzip, and comp beside cmp.
#include <fstream>

#include "bench/bench.h"

namespace fs = std::filesystem;

namespace {

// A large program that every machine which builds Corvane has.
constexpr char LargeProgram[] = "/usr/bin/cmake";

}  // namespace

BENCHMARK(eficompress) {
  fs::path Input = ScratchFolder() / "program";
  fs::copy_file(LargeProgram, Input);
  // resize_file would extend a smaller program with zeros, which compress far too well, so the
  // smaller of the two sizes is taken.
  fs::resize_file(Input, std::min<uintmax_t>(fs::file_size(Input), 8 << 20));
  double Ours = Milliseconds([] { RunShell("eficompress fs0:\\program fs0:\\ours"); });
  double Peer = Milliseconds([&] { RunProgram({"gzip", "-9", "-c", Input}, ScratchFolder() / "peer"); });
  ReportRatio({"eficompress of 8 MiB", Ours}, {"gzip -9", Peer}, "ms", AtMost(1.5));
  // Measures the files that the last timed runs left, so it has to follow both timings.
  ReportRatio({"eficompress: its output", fs::file_size(ScratchFolder() / "ours") / 1024.0},
              {"gzip -9", fs::file_size(ScratchFolder() / "peer") / 1024.0}, "KiB", AtMost(1.1));
}

BENCHMARK(comp) {
  // Equal files leave no early difference to stop at, so both tools have to go through all 64 MiB.
  for (const char* Name : {"a", "b"}) std::ofstream{ScratchFolder() / Name} << std::string(64 << 20, 'x');
  double Ours = Milliseconds([] { RunShell("comp fs0:\\a fs0:\\b"); });
  double Peer = Milliseconds([] { RunProgram({"cmp", ScratchFolder() / "a", ScratchFolder() / "b"}); });
  ReportRatio({"comp of two equal 64 MiB files", Ours}, {"cmp", Peer}, "ms", AtMost(5));
}
