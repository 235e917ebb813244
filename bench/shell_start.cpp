// What the Shell costs: the time to start it for one command, and the pool that it takes.
#include "bench/bench.h"
#include "firmware/host/ledger.h"
#include "tests/fixture/test_machine.h"

namespace {

// Beyond what the stand-ins hold before the Shell starts; their copy of its messages counts.
double PeakKibibytesOfPool(const std::string& Line, size_t FileSize = 0) {
  TestMachine Machine;
  Machine.PutFile("file", std::string(FileSize, 'x'));
  Machine.LoadServices();
  EFI_HANDLE Shell = Machine.LoadImage("Shell", "Shell.efi -nostartup -exit " + Line);
  size_t Before = Host::PoolBytesInUse();
  Host::TakePeakPoolBytes();  // loading held the whole file
  Machine.Start([Shell] { return BootServices->StartImage(Shell, nullptr, nullptr); });
  if (Machine.Finish() != EFI_SUCCESS) throw std::runtime_error(Line + " did not succeed");
  return (Host::TakePeakPoolBytes() - Before) / 1024.0;
}

}  // namespace

BENCHMARK(pool) {
  constexpr char Copy[] = "cp fs0:\\file fs0:\\copy";
  ReportValue({"the Shell's peak pool, running ver", PeakKibibytesOfPool("ver")}, "KiB");
  ReportRatio({"the Shell's peak pool, cp of 256 MiB", PeakKibibytesOfPool(Copy, 256 << 20)},
              {"of 16 MiB", PeakKibibytesOfPool(Copy, 16 << 20)}, "KiB", AtMost(1.05));
}

BENCHMARK(start) {
  constexpr int Runs = 40;
  double Ours = Milliseconds([] { RunShell("ver"); }, Runs);
  double Peer = Milliseconds([] { RunProgram({"bash", "-c", ":"}); }, Runs);
  ReportRatio({"start, ver and leave", Ours}, {"bash -c :", Peer}, "ms", AtMost(15));
}
