// Sequential reads of 1 MiB from tgt: through block I/O, Tarrock, TCP4, Quillon and libslirp, and with iscsi-perf.
#include <algorithm>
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

  // Reads the whole disk, and gives the rate in MiB/s.
  double ReadAll() {
    return Reads * 1000 /
           Milliseconds(
               [&] {
                 for (size_t Count = 0; Count < Reads; ++Count)
                   if (Failed(Disk->ReadBlocks(Disk, 0, Count * ReadSize / Disk->Media->BlockSize, ReadSize,
                                               Buffer.data())))
                     throw std::runtime_error{"a read failed"};
               },
               1);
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
// round in the middle by its ratio counts. Tarrock begins, so that the peer too finds the file in the host's cache.
BENCHMARK(iscsi) {
  RealTarget Target{{.DiskSize = Reads * ReadSize}};
  TarrockDisk Disk{Target};
  std::vector<std::pair<double, double>> Rates;  // ours and the peer's
  for (int Round = 0; Round < Rounds; ++Round) Rates.emplace_back(Disk.ReadAll(), ReadWithPeer(Target));
  std::ranges::sort(Rates, {}, [](auto Rate) { return Rate.first / Rate.second; });
  auto [Ours, Peer] = Rates[Rounds / 2];
  ReportRatio({"Tarrock, reads of 1 MiB", Ours}, {"iscsi-perf", Peer}, "MiB/s", AtLeast(0.5));
}
