// Sequential reads of 1 MiB from tgt: through block I/O, Tarrock, TCP4, Quillon and libslirp, and with iscsi-perf.
#include <algorithm>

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

double ReadWithTarrock(const RealTarget& Target) {
  TestMachine Firmware{{.VirtualClock = false}};
  Firmware.Machine().Add<NetworkCard>(std::make_shared<UserNetwork>());
  Firmware.LoadServices();
  Target.Settings().Store();
  Firmware.LoadDriver("Quillon");
  Firmware.LoadDriver("Tarrock");
  Firmware.ConnectAll();
  auto* Disk = OrEmpty(LocateProtocol<EFI_BLOCK_IO_PROTOCOL>());
  if (!Disk) throw std::runtime_error{"no disk"};

  Frame Buffer(ReadSize);
  return Reads * 1000 / Milliseconds([&] {
           for (size_t Count = 0; Count < Reads; ++Count)
             if (Failed(Disk->ReadBlocks(Disk, 0, Count * ReadSize / Disk->Media->BlockSize, ReadSize, Buffer.data())))
               throw std::runtime_error{"a read failed"};
         });
}

// Each of its operations is one read, and its last line has their average for a second.
double ReadOnceWithPeer(const RealTarget& Target) {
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

// The best of three runs, as our own reads are.
double ReadWithPeer(const RealTarget& Target) {
  double Best = 0;
  for (int Run = 0; Run < 3; ++Run) Best = std::max(Best, ReadOnceWithPeer(Target));
  return Best;
}

}  // namespace

BENCHMARK(iscsi) {
  RealTarget Target{{.DiskSize = Reads * ReadSize}};
  double Ours = ReadWithTarrock(Target);  // first, so that the peer too finds the file in the host's cache
  ReportRatio({"Tarrock, reads of 1 MiB", Ours}, {"iscsi-perf", ReadWithPeer(Target)}, "MiB/s", AtLeast(0.5));
}
