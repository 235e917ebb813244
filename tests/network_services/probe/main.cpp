// Stands in the Shell's place. With the card connected as it was found, and then once more after a disconnection with
// a VLAN on it, it takes a lease and reads all that comes from a port of the gateway. The port is its last option.
#include "platform/base/format.h"
#include "platform/image/entry.h"
#include "platform/uefi/dhcp4.h"
#include "platform/uefi/image.h"
#include "platform/uefi/tcp4.h"
#include "platform/uefi/vlan_config.h"
#include "tests/network_services/service_child.h"

namespace {

// The DHCP child lives just as long as this call. The access point takes the leased addresses by
// value, with the router as the remote end and local port 0, which leaves the choice of a port to
// the driver.
Result<EFI_TCP4_ACCESS_POINT> TakeLease(EFI_HANDLE Card, uint16_t Port) {
  ChildOf<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL> Client{Card};
  if (!Client) return EFI_UNSUPPORTED;
  EFI_DHCP4_MODE_DATA Mode{};
  // Mode is still all zero, so its ConfigData states no wishes. GetModeData later fills the same
  // structure with the lease.
  TRY(Client->Configure(Client, &Mode.ConfigData));
  // Without an event Start blocks until the exchange has ended, so the next call can read the
  // addresses.
  TRY(Client->Start(Client, nullptr));
  TRY(Client->GetModeData(Client, &Mode));
  return EFI_TCP4_ACCESS_POINT{false, Mode.ClientAddress, Mode.SubnetMask, 0, Mode.RouterAddress, Port, true};
}

Result<> Download(EFI_HANDLE Card, uint16_t Port) {
  EFI_TCP4_CONFIG_DATA Config{.AccessPoint = TRY(TakeLease(Card, Port))};
  // One event is enough, since each operation is waited for before the next begins.
  Event Done = TRY(Event::Create());
  auto Buffer = TRY(Bytes::OfSize(UINT16_MAX));
  ChildOf<EFI_TCP4_SERVICE_BINDING_PROTOCOL, EFI_TCP4_PROTOCOL> Socket{Card};
  if (!Socket) return EFI_UNSUPPORTED;
  EFI_TCP4_CONNECTION_TOKEN Connection{{Done.Get()}};
  TRY(Socket->Configure(Socket, &Config));
  TRY(Socket->Connect(Socket, &Connection));
  TRY(WaitFor(Done.Get()));
  for (size_t Total = 0;;) {
    // Built anew in each round, because Receive overwrites the lengths with what has arrived.
    EFI_TCP4_RECEIVE_DATA Data{false, UINT16_MAX, 1, {{UINT16_MAX, Buffer.data()}}};
    EFI_TCP4_IO_TOKEN Token{{Done.Get()}, {&Data}};
    // The end of the stream shows as Receive's own status, not as the token's.
    if (EFI_STATUS Status = Socket->Receive(Socket, &Token); Failed(Status))
      return Status == EFI_CONNECTION_FIN ? PrintToConsole("%d bytes\n", Total) : Status;
    TRY(WaitFor(Done.Get()));
    Total += Data.DataLength;
  }
}

}  // namespace

EFI_STATUS ImageMain() {
  auto* Self = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage));
  String Options = TRY(TextFromBytes(BytesAt(Self->LoadOptions, Self->LoadOptionsSize)));
  uint16_t Port = 0;
  // Without a space rfind gives npos, and npos + 1 is 0, so the whole text is taken. "-- 4011"
  // gives 4, 40, 401, 4011.
  for (char16_t Digit : Options.View().substr(Options.View().rfind(u' ') + 1)) Port = Port * 10 + (Digit - u'0');
  EFI_HANDLE Card = TRY(HandlesWith(EFI_VLAN_CONFIG_PROTOCOL::Guid)).front();
  TRY(Download(Card, Port));

  auto* Vlans = TRY(HandleProtocol<EFI_VLAN_CONFIG_PROTOCOL>(Card));
  TRY(Vlans->Set(Vlans, 5, 0));
  // Its status is ignored, since ConnectController reports EFI_NOT_FOUND when nothing more can be
  // connected. The two calls after it must succeed.
  BootServices->ConnectController(Card, nullptr, nullptr, true);
  TRY(BootServices->DisconnectController(Card, nullptr, nullptr));
  TRY(BootServices->ConnectController(Card, nullptr, nullptr, true));
  PrintToConsole("%d interfaces\n", TRY(HandlesWith(EFI_TCP4_SERVICE_BINDING_PROTOCOL::Guid)).size());
  return Download(Card, Port).Status();
}
