// Bulk reads with TCP4 through Quillon and libslirp, beside the same reads on a socket of the host.
#include <thread>

#include "bench/bench.h"
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/user_network.h"
#include "tests/fixture/test_machine.h"
#include "tests/network_services/tcp_client.h"

namespace {

constexpr size_t ReadSize = 1 << 20;
constexpr int Reads = 256;

// Answers each byte with a mebibyte, as a target answers a command.
std::jthread Serve(const HOST_LISTENER& Listener) {
  // The thread holds a reference to the caller's listener, so the listener must outlive it. The
  // loop ends when the client closes and recv gives 0. Callers declare the client after the
  // thread, so that it is destroyed first and the jthread's join can finish.
  return std::jthread{[&] {
    Descriptor Client = Listener.Accept();
    Frame Data(ReadSize, 1);
    while (recv(Client.Get(), Data.data(), 1, 0) == 1) send(Client.Get(), Data.data(), Data.size(), MSG_NOSIGNAL);
  }};
}

double MebibytesPerSecond(const std::function<bool(ByteSpan Buffer)>& Read) {
  Frame Buffer(ReadSize);
  // Each run is 256 reads of 1 MiB, so a shortest run of 512 ms gives 500 MiB/s.
  return Reads * 1000 / Milliseconds([&] {
           for (int Count = 0; Count < Reads; ++Count)
             if (!Read(Buffer)) throw std::runtime_error{"a read failed"};
         });
}

double ReadWithTcp4() {
  HOST_LISTENER Listener;
  std::jthread Server = Serve(Listener);
  TestMachine Firmware{{.VirtualClock = false}};
  EFI_HANDLE Card = Firmware.Machine().Add<NetworkCard>(std::make_shared<UserNetwork>()).Handle();
  Firmware.LoadServices();
  Firmware.LoadDriver("Quillon");
  Firmware.ConnectAll();
  TCP_CLIENT Client{Card};
  if (Failed(Client.Connect(Listener.Port())) || Failed(Client.Await(Client.Connecting)))
    throw std::runtime_error{"no connection"};
  // One byte asks for a mebibyte, and all of it is received before the next request.
  return MebibytesPerSecond(
      [&](ByteSpan Buffer) { return !Failed(Client.Send(Buffer.first(1))) && !Failed(Client.ReceiveAll(Buffer)); });
}

double ReadWithSocket() {
  HOST_LISTENER Listener;
  std::jthread Server = Serve(Listener);
  Descriptor Client{socket(AF_INET, SOCK_STREAM, 0)};
  if (connect(Client.Get(), reinterpret_cast<sockaddr*>(&Listener.Address), sizeof Listener.Address))
    throw std::runtime_error{"no connection"};
  return MebibytesPerSecond([&](ByteSpan Buffer) {
    // MSG_WAITALL holds recv until the whole mebibyte is in; without it a part that came early
    // would count as a failed read. The value of the byte sent does not matter, as the server
    // looks at the count alone.
    return send(Client.Get(), Buffer.data(), 1, 0) == 1 &&
           recv(Client.Get(), Buffer.data(), ReadSize, MSG_WAITALL) == ReadSize;
  });
}

}  // namespace

BENCHMARK(tcp) {
  ReportValue({"TCP4 through libslirp, reads of 1 MiB", ReadWithTcp4()}, "MiB/s");
  ReportValue({"a socket of the host, reads of 1 MiB", ReadWithSocket()}, "MiB/s");
}
