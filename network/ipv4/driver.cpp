// Quillon, the IPv4 driver: its entry point and its driver binding. It holds no protocol of a controller itself, only
// children of the controller's managed network, ARP and DHCP; so it is one of their handles that Stop is given.
#include "network/common/deferred_call.h"
#include "network/common/unload.h"
#include "network/ipv4/ipsec.h"
#include "network/ipv4/service.h"
#include "platform/image/entry.h"

namespace {

constexpr uint32_t DriverVersion = 0x0A;

EFI_STATUS TestProtocol(EFI_HANDLE Controller, const EFI_GUID& Protocol) {
  return BootServices->OpenProtocol(Controller, &Protocol, nullptr, ThisImage, Controller,
                                    EFI_OPEN_PROTOCOL_TEST_PROTOCOL);
}

EFI_STATUS Supported(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  TRY(TestProtocol(Controller, EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL::Guid));
  return TestProtocol(Controller, EFI_ARP_SERVICE_BINDING_PROTOCOL::Guid);
}

EFI_STATUS Start(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  if (!Failed(TestProtocol(Controller, EFI_IP4_SERVICE_BINDING_PROTOCOL::Guid))) return EFI_ALREADY_STARTED;
  DriverSection Section;
  Ip4Service& Service = Ip4Services.Append(TRY(Make<Ip4Service>(Controller)));
  auto Outcome = Service.Start();
  if (!Outcome) Ip4Services.Remove(Service);
  return Outcome.Status();
}

Result<EFI_HANDLE> FindController(EFI_HANDLE Child) {
  for (const EFI_GUID* Protocol :
       {&EFI_MANAGED_NETWORK_PROTOCOL::Guid, &EFI_ARP_PROTOCOL::Guid, &EFI_DHCP4_PROTOCOL::Guid})
    if (auto Controller = FindControllerOfChild(Child, *Protocol); Controller.Status() != EFI_NOT_FOUND)
      return Controller;
  return EFI_NOT_FOUND;
}

// A child may have gone with another, or be no instance at all.
Result<> DestroyChildIfListed(Ip4Service& Service, EFI_HANDLE Child) {
  return Service.FindChild(Child) ? Service.DestroyChild(Child) : EFI_SUCCESS;
}

Result<> TearDownIpService(Ip4Service& Service) {
  if (!Service.Children.empty()) return EFI_DEVICE_ERROR;
  TRY(Service.Withdraw());
  DriverSection Section;
  Ip4Services.Remove(Service);
  return {};
}

EFI_STATUS Stop(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Stopped, size_t ChildCount, const EFI_HANDLE* Children) {
  auto Found = FindController(Stopped);
  if (Found.Status() == EFI_NOT_FOUND) return EFI_SUCCESS;
  EFI_HANDLE Controller = TRY(Found);
  Ip4Service* Service =
      Ip4Services.FindIf([Controller](const auto& Served) { return Served.Controller == Controller; });
  if (!Service) return EFI_DEVICE_ERROR;

  for (EFI_HANDLE Child : std::span{Children, ChildCount}) TRY(DestroyChildIfListed(*Service, Child));
  if (ChildCount != 0) return EFI_SUCCESS;
  if (Stopped == Service->Link.Handle()) return TearDownIpService(*Service).Status();
  DriverSection Section;
  if (Stopped == Service->Config.DhcpHandle()) Service->Config.DestroyDhcpChild();
  if (Stopped == Service->DefaultInterface->ArpHandle()) TRY(Service->ReplaceDefaultInterface());
  return EFI_SUCCESS;
}

constinit EFI_DRIVER_BINDING_PROTOCOL Binding{Supported, Start, Stop, DriverVersion};

EFI_STATUS Unload(EFI_HANDLE Image) {
  TRY(DisconnectNetworkDriver(Image));
  if (!Ip4Services.empty()) return EFI_ACCESS_DENIED;  // its timers would call into an image that is gone
  DispatchDeferredCalls();                             // and so would a call of ours that is still queued
  TRY(UnloadNetworkDriver(Image));
  StopWatchingForIpsec();
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ImageMain() {
  LocateDeferredCalls();
  TRY(SetUnloadHandler(Unload));
  Finally Undo{StopWatchingForIpsec};
  TRY(WatchForIpsec());
  Binding.ImageHandle = Binding.DriverBindingHandle = ThisImage;
  TRY(InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(ThisImage, &Binding)).Keep();
  Undo.Dismiss();
  return EFI_SUCCESS;
}
