// cp and ls on the hosted machine, each with the machine's start, beside the host's own tools.
#include <fstream>

#include "bench/bench.h"

namespace {

constexpr size_t Mebibyte = 1024 * 1024;

}  // namespace

BENCHMARK(copy) {
  constexpr int Mebibytes = 256;
  auto Source = ScratchFolder() / "source", Copy = ScratchFolder() / "copy";
  {
    std::ofstream File{Source};
    for (int Count = 0; Count < Mebibytes; ++Count) File << std::string(Mebibyte, static_cast<char>(Count));
  }
  // Each run makes a new file, and the deletion of the last is not timed.
  auto Shortest = [&](const std::function<void()>& Work) {
    double Best = 0;
    for (int Run = 0; Run < 5; ++Run) {
      double Time = Milliseconds(Work, 1);
      if (file_size(Copy) != file_size(Source)) throw std::runtime_error{"the copy is not whole"};
      remove(Copy);
      if (Run == 0 || Time < Best) Best = Time;
    }
    return Best;
  };
  double Ours = Shortest([] { RunShell("cp fs0:\\source fs0:\\copy"); });
  double Peer =
      Shortest([&] { RunProgram({"dd", "if=" + Source.string(), "of=" + Copy.string(), "bs=1M", "status=none"}); });
  ReportRatio({"cp of 256 MiB", Ours}, {"dd bs=1M", Peer}, "ms", AtMost(1.5));
}

BENCHMARK(listing) {
  constexpr int Files = 10'000;
  for (int Number = 0; Number < Files; ++Number)
    std::ofstream{ScratchFolder() / ("file" + std::to_string(Number) + ".txt")} << Number;
  double Ours = Milliseconds([] { RunShell("ls fs0:\\"); }, 5);
  double Peer = Milliseconds([] { RunProgram({"ls", "-l", ScratchFolder()}); }, 5);
  ReportRatio({"ls of 10,000 files", Ours}, {"ls -l", Peer}, "ms", AtMost(8));
}
