// How fast echo requests that fill a frame are answered: by Quillon over the stand-ins, and by libslirp.
#include <stdexcept>

#include "bench/bench.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "firmware/host/network/user_network.h"
#include "platform/uefi/ip4.h"
#include "tests/fixture/test_machine.h"

namespace {

constexpr size_t EchoSize = 1472;
constexpr int Requests = 100'000;
constexpr int Runs = 7;

// Exchange sends one frame, and the answerer's frames come to Listener. Thousands of answers a second.
double MeasureEchoes(NETWORK_STATION From, NETWORK_STATION To, std::function<void(ByteView)>& Listener,
                     const std::function<void(ByteView)>& Exchange) {
  Frame Request = DatagramFrame(From, To, {.Protocol = INTERNET_HEADER::Icmp}, EchoMessage({}, Frame(EchoSize, 'e')));
  int Answers = 0;
  Listener = [&](ByteView Answer) { Answers += Answer.size() == Request.size(); };
  Exchange(ArpFrame(ARP_PACKET::Request, From, To));  // from which the answerer learns the asker's address

  double Time = Milliseconds(
      [&] {
        for (int Count = 0; Count < Requests; ++Count) Exchange(Request);
      },
      Runs);
  Listener = [](ByteView) {};
  if (Answers != Requests * Runs) throw std::runtime_error("echo requests went unanswered");
  return Requests / Time;
}

double MeasureQuillon() {
  TestMachine Firmware{{.Volumes = 0}};
  auto Cable = std::make_shared<SimulatedWire>();
  Cable->Records = false;
  Firmware.Machine().Add<NetworkCard>(Cable);
  Firmware.LoadServices();
  Firmware.LoadDriver("Quillon");
  Firmware.ConnectAll();
  auto* Config = LocateProtocol<EFI_IP4_CONFIG2_PROTOCOL>().value();
  EFI_IP4_CONFIG2_MANUAL_ADDRESS Manual{CardStation.Address, StationMask};
  Config->SetData(Config, Ip4Config2DataTypeManualAddress, sizeof Manual, &Manual);
  return MeasureEchoes(GatewayStation, CardStation, Cable->OnSend, [&](ByteView Data) { Cable->Inject(Data); });
}

double MeasureLibslirp() {
  TestMachine Clock{{.Volumes = 0}};  // the library asks the machine for the time
  UserNetwork Network;
  return MeasureEchoes(CardStation, GatewayStation, Network.Deliver, [&](ByteView Data) { Network.Send(Data); });
}

}  // namespace

BENCHMARK(echo) {
  ReportRatio({"Quillon answering 1,472-byte echoes", MeasureQuillon()}, {"libslirp", MeasureLibslirp()}, "k/s",
              AtLeast(0.25));
}
