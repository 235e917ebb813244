// Sequential reads of 1 MiB from tgt: through block I/O, Tarrock, TCP4, Quillon and libslirp, and with iscsi-perf.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/user_network.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "tests/fixture/real_target.h"
#include "tests/fixture/test_machine.h"

namespace {

constexpr size_t ReadSize = 1 << 20;
constexpr size_t Reads = 256;
constexpr int Rounds = 5;

// The processor time that this process has had, in the kernel and out of it.
std::chrono::duration<double, std::milli> ProcessorTime() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  auto Of = [](timeval Time) { return std::chrono::seconds{Time.tv_sec} + std::chrono::microseconds{Time.tv_usec}; };
  return Of(Usage.ru_utime) + Of(Usage.ru_stime);
}

struct ROUND {
  double Ours;              // MiB/s
  double Peer;              // MiB/s
  double OursMilliseconds;  // of processor time for each MiB
  double Ratio() const { return Ours / Peer; }
};

// A hosted machine whose disk is the target's LUN.
class TarrockDisk {
 public:
  explicit TarrockDisk(const RealTarget& Target) {
    Firmware.Machine().Add<NetworkCard>(std::make_shared<UserNetwork>());
    Firmware.LoadServices();
    Target.Settings().Store();
    Firmware.LoadDriver("Quillon");
    Firmware.LoadDriver("Tarrock");
    Firmware.ConnectAll();
    Disk = OrEmpty(LocateProtocol<EFI_BLOCK_IO_PROTOCOL>());
    if (!Disk) throw std::runtime_error{"no disk"};
  }

  // Reads the whole disk, and gives the rate in MiB/s and the processor time that each MiB took.
  std::pair<double, double> ReadAll() {
    auto Before = ProcessorTime();
    double Taken = Milliseconds(
        [&] {
          for (size_t Count = 0; Count < Reads; ++Count)
            if (Failed(Disk->ReadBlocks(Disk, 0, Count * ReadSize / Disk->Media->BlockSize, ReadSize, Buffer.data())))
              throw std::runtime_error{"a read failed"};
        },
        1);
    return {Reads * 1000 / Taken, (ProcessorTime() - Before).count() / Reads};
  }

 private:
  TestMachine Firmware{{.VirtualClock = false}};
  EFI_BLOCK_IO_PROTOCOL* Disk = nullptr;
  Frame Buffer = Frame(ReadSize);
};

// Each of its operations is one read, and its last line has their average for a second.
double ReadWithPeer(const RealTarget& Target) {
  std::string Url =
      "iscsi://127.0.0.1:" + std::to_string(Target.Port()) + "/" + Target.Settings().Session.TargetName.data() + "/1";
  BackgroundProgram Peer{{"iscsi-perf", "-m", "1", "-b", "2048", "-t", "2", Url}};
  Peer.Wait();
  std::string Output = Peer.Output();
  constexpr std::string_view Label = "iops average ";
  size_t Found = Output.rfind(Label);
  if (Found == NotFound) throw std::runtime_error{"iscsi-perf failed: " + Output};
  return std::stod(Output.substr(Found + Label.size()));
}

}  // namespace

// Each round measures both within seconds, so that a load that comes and goes on the host weighs on both alike, and the
// round in the middle by its ratio counts. A round that is not counted comes first, so that both find the file in the
// host's cache and the target's memory in use.
BENCHMARK(iscsi) {
  RealTarget Target{{.DiskSize = Reads * ReadSize}};
  TarrockDisk Disk{Target};
  Disk.ReadAll();
  ReadWithPeer(Target);
  std::vector<ROUND> Measured;
  for (int Round = 0; Round < Rounds; ++Round) {
    auto [Ours, Milliseconds] = Disk.ReadAll();
    Measured.push_back({Ours, ReadWithPeer(Target), Milliseconds});
  }
  std::ranges::sort(Measured, {}, &ROUND::Ratio);
  const ROUND& Middle = Measured[Rounds / 2];
  ReportRatio({"Tarrock, reads of 1 MiB", Middle.Ours}, {"iscsi-perf", Middle.Peer}, "MiB/s", AtLeast(0.5));
  ReportValue({"  its processor time for each MiB", Middle.OursMilliseconds}, "ms");
}
