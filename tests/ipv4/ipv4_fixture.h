// Quillon on a card whose wire the test holds, and a user of its IPv4 protocol.
#pragma once

#include <gmock/gmock.h>

#include <list>

#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "network/common/service_child.h"
#include "platform/uefi/ip4.h"
#include "tests/fixture/fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

inline constexpr uint8_t TestProtocol = 253;  // set aside for experiments (RFC 3692)
inline constexpr EFI_IPv4_ADDRESS Ours = CardStation.Address;
inline constexpr EFI_IPv4_ADDRESS Gateway = GatewayStation.Address;
inline constexpr EFI_IPv4_ADDRESS FarAway{192, 0, 2, 1};
inline constexpr EFI_IP4_CONFIG_DATA DefaultSettings{
    .DefaultProtocol = TestProtocol, .UseDefaultAddress = true, .TimeToLive = 9};

// Bytes that differ from place to place.
Frame Pattern(size_t Size);
inline Frame CopyOf(ByteView Data) { return {Data.begin(), Data.end()}; }

// A datagram that was sent or delivered.
struct DATAGRAM {
  INTERNET_HEADER Header;
  Frame Options;
  Frame Data;
  ETHERNET_ADDRESS NextHop{};
  EFI_STATUS Status = EFI_SUCCESS;
};

struct TOKEN : EFI_IP4_COMPLETION_TOKEN {
  TOKEN();
  TOKEN(const TOKEN&) = delete;

  int Signals = 0;
  ::Event Signal;
  Frame Data;
  Frame Options;
  EFI_IP4_OVERRIDE_DATA Override{};
  EFI_IP4_TRANSMIT_DATA TxData{};
  EFI_IP4_FRAGMENT_DATA SecondFragment{};  // continues the table
};

class Ip4User {
 public:
  explicit Ip4User(EFI_HANDLE Card);
  Ip4User(EFI_HANDLE Card, const EFI_IP4_CONFIG_DATA& Settings);

  EFI_STATUS Configure(const EFI_IP4_CONFIG_DATA& Settings) { return Ip->Configure(Ip, &Settings); }
  EFI_STATUS Route(bool Delete, EFI_IPv4_ADDRESS Subnet, EFI_IPv4_ADDRESS Mask, EFI_IPv4_ADDRESS Via) {
    return Ip->Routes(Ip, Delete, &Subnet, &Mask, &Via);
  }
  EFI_STATUS Group(bool Join, EFI_IPv4_ADDRESS Address) { return Ip->Groups(Ip, Join, &Address); }
  EFI_IP4_MODE_DATA Mode();

  // A token for some data in two fragments, of which the second has the last byte.
  TOKEN& Prepare(EFI_IPv4_ADDRESS To, Frame Data, Frame Options = {});
  EFI_STATUS Send(TOKEN& Token) { return Ip->Transmit(Ip, &Token); }
  EFI_STATUS Send(EFI_IPv4_ADDRESS To, Frame Data = Pattern(8)) { return Send(Prepare(To, std::move(Data))); }

  TOKEN& Listen();
  std::vector<DATAGRAM> TakeReceived();

  std::list<TOKEN> Tokens;
  ServiceChild<EFI_IP4_SERVICE_BINDING_PROTOCOL, EFI_IP4_PROTOCOL> Child;
  EFI_IP4_PROTOCOL* Ip;
};

class Ip4Test : public MachineTest {
 protected:
  void SetUp() override { Boot(); }

  void AddCardAndServices();
  void Boot();
  void RebootWithDriver();

  EFI_IP4_CONFIG2_PROTOCOL& Config() { return **HandleProtocol<EFI_IP4_CONFIG2_PROTOCOL>(Card); }
  EFI_STATUS Set(EFI_IP4_CONFIG2_DATA_TYPE Type, const auto& Value) {
    return Config().SetData(&Config(), Type, BytesOf(Value).size(), BytesOf(Value).data());
  }
  Frame Get(EFI_IP4_CONFIG2_DATA_TYPE Type);  // empty for an item that is not set
  EFI_IPv4_ADDRESS Address();
  void SetStaticAddress();

  void Inject(ByteView Data, INTERNET_HEADER Header = {.Protocol = TestProtocol}, NETWORK_STATION To = CardStation);
  bool AnswersPing();
  std::vector<DATAGRAM> TakeSent();

  std::shared_ptr<SimulatedWire> Cable;
  NetworkCard* Adapter = nullptr;
  EFI_HANDLE Card = nullptr;
  EFI_HANDLE Image = nullptr;
};
