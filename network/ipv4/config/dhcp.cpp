// The DHCP policy: a DHCP child is made, asked for one lease and destroyed again.
#include "network/ipv4/config/config2.h"
#include "network/ipv4/service.h"

Result<> Ip4Config2::EnsureDefaultAddress() {
  constexpr EFI_IP4_CONFIG2_POLICY Wanted = Ip4Config2PolicyDhcp;
  if (Service.State != SERVICE_STATE::Unstarted || CurrentPolicy == Wanted) return {};
  return Set(Ip4Config2DataTypePolicy, BytesOf(Wanted));
}

void Ip4Config2::RenewAfterMediaChange() {
  if (CurrentPolicy != Ip4Config2PolicyDhcp) return;
  Service.State = SERVICE_STATE::Unstarted;
  Service.Reconfigure = Service.DefaultInterface->IsConfigured();  // instances may be waiting on one that is not
  Ignore(BeginDhcpConfiguration());
}

Result<> Ip4Config2::BeginDhcpConfiguration() {
  DriverSection Section;
  if (CurrentPolicy != Ip4Config2PolicyDhcp || Service.State != SERVICE_STATE::Unstarted || DhcpChild) return {};
  auto Child = decltype(DhcpChild)::Create(Service.Controller);
  if (Child.Status() == EFI_UNSUPPORTED) return WatchForDhcpService();
  DhcpChild = TRY(Child);
  DhcpServiceInstalled.Close();

  auto Outcome = StartDhcp();
  if (!Outcome) DestroyDhcpChild();
  return Outcome;
}

Result<> Ip4Config2::WatchForDhcpService() {
  if (DhcpServiceInstalled) return {};
  auto Watcher = TRY(Event::Create<&Ip4Config2::BeginDhcpConfiguration>(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  void* Registration = nullptr;
  TRY(BootServices->RegisterProtocolNotify(&EFI_DHCP4_SERVICE_BINDING_PROTOCOL::Guid, Watcher.Get(), &Registration));
  DhcpServiceInstalled = std::move(Watcher);
  return {};
}

Result<> Ip4Config2::StartDhcp() {
  EFI_DHCP4_MODE_DATA Mode{};
  TRY(DhcpChild->GetModeData(DhcpChild.Get(), &Mode));
  if (Mode.State == Dhcp4Bound) {
    HandleDhcpCompletion();
    return {};
  }

  uint8_t Request[] = {Dhcp::ParameterRequest, 3, Dhcp::SubnetMask, Dhcp::Router, Dhcp::DnsServers};
  auto* Option = reinterpret_cast<EFI_DHCP4_PACKET_OPTION*>(Request);
  EFI_DHCP4_CONFIG_DATA Settings{.OptionCount = 1, .OptionList = &Option};
  TRY(DhcpChild->Configure(DhcpChild.Get(), &Settings));
  DhcpFinished = TRY(Event::Create<&Ip4Config2::HandleDhcpCompletion>(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, this));
  TRY(DhcpChild->Start(DhcpChild.Get(), DhcpFinished.Get()));
  Service.State = SERVICE_STATE::DhcpStarted;
  return {};
}

void Ip4Config2::HandleDhcpCompletion() {
  DriverSection Section;
  DhcpSucceeded = ApplyLease().has_value();
  DestroyDhcpChild();
}

Result<> Ip4Config2::ApplyLease() {
  EFI_DHCP4_MODE_DATA Lease{};
  TRY(DhcpChild->GetModeData(DhcpChild.Get(), &Lease));
  if (Lease.State != Dhcp4Bound) return EFI_NO_RESPONSE;
  uint32_t Address = ToNumber(Lease.ClientAddress);
  uint32_t Mask = ToNumber(Lease.SubnetMask);
  if (!CheckStationAddress(Address, Mask)) return EFI_INVALID_PARAMETER;
  TRY(Service.SetDefaultInterfaceAddress(Address, Mask));

  if (uint32_t Router = ToNumber(Lease.RouterAddress)) {
    TRY(Service.DefaultRoutes->Reserve(1));
    Ignore(Service.DefaultRoutes->InsertRoute({.Gateway = Router}));  // a renewed lease finds it there
  }
  // The address is good without name servers.
  if (auto Servers = FindDnsServersIn(Lease.ReplyPacket)) Ignore(SetDnsServerList(*Servers));
  return {};
}

Result<ByteView> Ip4Config2::FindDnsServersIn(EFI_DHCP4_PACKET* Reply) const {
  uint32_t Count = 0;
  if (DhcpChild->Parse(DhcpChild.Get(), Reply, &Count, nullptr) != EFI_BUFFER_TOO_SMALL) return EFI_NOT_FOUND;
  auto Options = TRY(Vector<EFI_DHCP4_PACKET_OPTION*>::OfSize(Count));
  TRY(DhcpChild->Parse(DhcpChild.Get(), Reply, &Count, Options.data()));
  Options.Truncate(Count);
  for (const EFI_DHCP4_PACKET_OPTION* Option : Options)
    if (Option->OpCode == Dhcp::DnsServers && Option->Length != 0 && Option->Length % sizeof(EFI_IPv4_ADDRESS) == 0)
      return BytesAt(Option->Data, Option->Length);
  return EFI_NOT_FOUND;
}

void Ip4Config2::DestroyDhcpChild() {
  if (!DhcpChild) return;
  DhcpChild->Stop(DhcpChild.Get());
  DhcpChild->Configure(DhcpChild.Get(), nullptr);
  DhcpChild.Destroy();
  DhcpFinished.Close();
}
