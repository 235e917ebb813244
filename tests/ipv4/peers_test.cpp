// Quillon with peers that are not ours: Linux and dnsmasq behind a tap device, and libslirp.
#include <gmock/gmock.h>

#include "firmware/host/network/network_card.h"
#include "platform/uefi/ip4.h"
#include "tests/fixture/network_namespace.h"
#include "tests/fixture/process/fixture.h"
#include "tests/fixture/shell_test.h"

using testing::HasSubstr;

namespace {

// A base class, so that the namespace is there before the machine and after it.
struct LINUX_PEER {
  NetworkNamespace Linux;
};

// Bases are built in the order listed and destroyed in reverse, so LINUX_PEER must stay first.
class LinuxPeer : protected LINUX_PEER, public ShellTest {
 protected:
  // Linux answers in real time, so the machine's clock cannot run ahead of it.
  LinuxPeer() : ShellTest({.VirtualClock = false}) {}

  static bool HasAddress() {
    auto* Config = *LocateProtocol<EFI_IP4_CONFIG2_PROTOCOL>();
    auto Info = FetchSized([&](size_t* Size, uint8_t* Data) {
      return Config->GetData(Config, Ip4Config2DataTypeInterfaceInfo, Size, Data);
    });
    return ReadAt<EFI_IP4_CONFIG2_INTERFACE_INFO>(*Info)->StationAddress == NetworkNamespace::LeasedAddress;
  }
};

TEST_F(LinuxPeer, GivesALeaseAndPingsInBothDirections) {
  // Option 6 names the DNS server, which ifconfig must show below.
  Linux.StartDhcpServer({"--dhcp-option=6,192.168.77.53"});
  Machine().Add<NetworkCard>(Linux.Tap);
  EXPECT_EQ(Run("ifconfig -s eth0 dhcp"), "");
  ASSERT_TRUE(AdvanceUntil(HasAddress, 60s));
  EXPECT_THAT(Run("ifconfig -l"),
              testing::AllOf(HasSubstr("default gateway: 192.168.77.1"), HasSubstr("192.168.77.53")));

  // 56 bytes fit in one frame, while 20000 need 14 fragments of up to 1480 bytes.
  for (std::string Size : {"56", "20000"}) {
    // The machine runs in this process and answers only while it is advanced, so ping must run
    // beside it.
    BackgroundProgram Ping{{"ping", "-c", "1", "-W", "30", "-s", Size, "192.168.77.50"}};
    ASSERT_TRUE(AdvanceUntil([&] { return Ping.ExitStatus().has_value(); }, 60s));
    EXPECT_EQ(Ping.ExitStatus(), 0) << Ping.Output();
    // ping can report damaged data and still exit with 0.
    EXPECT_THAT(Ping.Output(), testing::Not(HasSubstr("wrong data")));
    EXPECT_THAT(Run("ping -n 1 -l " + Size + " 192.168.77.1"),
                HasSubstr(Size + " bytes from 192.168.77.1 : icmp_seq=1 ttl=64"));
  }
}

// The Shell of a whole machine, on the network that its command line names.
class MachinePeer : public OnBothMachines {
 protected:
  // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void BootAndLease(const std::string& Network, const std::string& Expected) {
    User.emplace(Command({"--net", Network, "--", "-nostartup"}));
    ASSERT_TRUE(User->Expect("Shell> "));
    Run("ifconfig -s eth0 dhcp");
    // Up to 150 tries, each with a stall of 0.2 seconds, give the lease about 30 seconds. Running
    // out is not reported here; the caller's own checks then fail.
    for (int Attempt = 0; Attempt < 150 && !Run("ifconfig -l").contains(Expected); ++Attempt) Run("stall 200000");
  }

  std::string Run(const std::string& Line) {
    User->Type(Line + "\r");
    // ASSERT macros need a function that returns void, hence Insist.
    Insist(User->Expect("Shell> "));
    return User->Skipped();
  }

  // Empty until BootAndLease starts the machine with the test's network.
  std::optional<TerminalSession> User;
};

TEST_P(MachinePeer, LibslirpGivesALeaseAndAnswersPing) {
  ASSERT_NO_FATAL_FAILURE(BootAndLease("user", "10.0.2.15"));
  EXPECT_THAT(Run("ping -n 1 10.0.2.2"), HasSubstr("16 bytes from 10.0.2.2 : icmp_seq=1 ttl=255"));

  // QEMU's libslirp has no shield against fragments.
  if (GetParam() == MACHINE::Hosted)
    EXPECT_THAT(Run("ping -n 1 -l 8000 10.0.2.2"), HasSubstr("8000 bytes from 10.0.2.2"));
}

TEST_P(MachinePeer, ATapDeviceCarriesFragmentsInBothDirections) {
  NetworkNamespace Linux;
  Linux.StartDhcpServer();
  // The test lets go of the tap device so that the machine can attach to it by name.
  Linux.Tap.reset();
  ASSERT_NO_FATAL_FAILURE(BootAndLease("tap:tap0", "192.168.77.50"));
  EXPECT_THAT(Run("ping -n 1 -l 20000 192.168.77.1"), HasSubstr("20000 bytes from 192.168.77.1"));

  // The Shell waits at its prompt meanwhile.
  BackgroundProgram Ping{{"ping", "-c", "1", "-W", "30", "-s", "20000", "192.168.77.50"}};
  // The machine is a process of its own here, so a blocking wait does not stop it from answering.
  EXPECT_EQ(Ping.Wait(), 0) << Ping.Output();
}

INSTANTIATE_TEST_SUITE_P(On, MachinePeer, BothMachines(), testing::PrintToStringParamName());

}  // namespace
