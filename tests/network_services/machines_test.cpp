// The whole network stack on both machines, as their user starts them.
#include <thread>

#include "tests/fixture/process/fixture.h"
#include "tests/network_services/tcp_client.h"

namespace {

class NetworkOfTheMachine : public OnBothMachines {
 protected:
  NetworkOfTheMachine() {
    AddImage("NetworkProbe", "Shell");
    for (const char* Driver : {"Quillon", "Bramble"}) AddImage(Driver, Driver);
  }
};

TEST_P(NetworkOfTheMachine, CarriesBulkDataBeforeAndAfterAReconnection) {
  HOST_LISTENER Listener;
  // Serves one client after another until Accept fails. The probe downloads twice, once on each
  // side of its disconnection, so the loop body runs twice.
  std::jthread Server{[&] {
    while (Descriptor Client = Listener.Accept()) send(Client.Get(), Frame(1'000'000).data(), 1'000'000, MSG_NOSIGNAL);
  }};
  PROGRAM_RUN Run = RunProgram(Command({"--net", "user", "--", std::to_string(Listener.Port())}));
  // Makes the blocked accept fail and so ends the server's loop; without it the jthread's
  // destructor would wait for ever to join.
  shutdown(Listener.Socket.Get(), SHUT_RDWR);
  EXPECT_EQ(Run.Output, "1000000 bytes\n2 interfaces\n1000000 bytes\n") << Run.Errors;
  EXPECT_EQ(Run.ExitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(On, NetworkOfTheMachine, BothMachines(), testing::PrintToStringParamName());

}  // namespace
