// Hands the input to the link driver as a frame, and then to DHCP4 as the options of an offer and its acknowledgment.
#include "firmware/host/network/network_card.h"
#include "firmware/host/network/simulated_wire.h"
#include "platform/uefi/arp.h"
#include "platform/uefi/dhcp4.h"
#include "tests/fixture/test_machine.h"
#include "tests/network_services/service_child.h"

namespace {

// One machine with a network card on a simulated wire serves successive inputs, while the ARP and
// DHCP children are made afresh for each. The input goes onto the wire as a raw frame and also
// becomes extra options for the wire's DHCP answers. The client need not accept those, but its
// completion event must agree with its state.
struct RIG : TestMachine {
  RIG() : TestMachine({.Volumes = 0}) {
    Cable->Records = false;
    Cable->AnswersDhcp = true;
    Card = Machine().Add<NetworkCard>(Cable).Handle();
    LoadServices();
    ConnectAll();
  }

  std::shared_ptr<SimulatedWire> Cable = std::make_shared<SimulatedWire>();
  EFI_HANDLE Card;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static RIG Rig;
  Event Done = Event::Create().value();
  ChildOf<EFI_ARP_SERVICE_BINDING_PROTOCOL, EFI_ARP_PROTOCOL> Arp{Rig.Card};
  ChildOf<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL> Client{Rig.Card};
  EFI_ARP_CONFIG_DATA Station{ETHERNET_HEADER::Ipv4, sizeof CardStation.Address, &CardStation.Address};
  EFI_DHCP4_CONFIG_DATA Defaults{};
  if (Failed(Arp->Configure(Arp, &Station)) || Failed(Client->Configure(Client, &Defaults))) __builtin_trap();

  Rig.Cable->MoreDhcpOptions.assign(Data, Data + Size);
  {
    // Holding TPL_CALLBACK keeps notifications of that level from running until the scope closes,
    // so the injection and Start are both done before one can run.
    RaisedTpl BeforeTheOffer{TPL_CALLBACK};
    Rig.Cable->Inject({Data, Size});
    if (Failed(Client->Start(Client, Done.Get()))) __builtin_trap();
  }
  EFI_DHCP4_MODE_DATA Mode;
  if (Failed(Client->GetModeData(Client, &Mode)) || Done.Check() != (Mode.State == Dhcp4Bound)) __builtin_trap();
  return 0;
}
