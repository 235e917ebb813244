// Bramble: gives every network controller with the VLAN configuration protocol a form for its VLANs.
#include "network/common/unload.h"
#include "network/vlan/form.h"
#include "platform/image/entry.h"
#include "platform/uefi/driver_model.h"

namespace {

// While a controller is bound, it carries its VLAN_FORM_CONTEXT under this GUID.
constexpr EFI_GUID VLAN_FORM_CONTEXT_GUID = "E4F61863-FE2C-4B56-A8F4-08519BC439DF"_guid;
constexpr uint32_t DriverVersion = 0x0A;

auto OpenVlans(EFI_HANDLE Controller) {
  return OpenedProtocol<EFI_VLAN_CONFIG_PROTOCOL>::Open(Controller, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
}

EFI_STATUS Supported(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  return OpenVlans(Controller).Status();
}

EFI_STATUS Start(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, const EFI_DEVICE_PATH_PROTOCOL*) {
  if (HasProtocol(Controller, VLAN_FORM_CONTEXT_GUID)) return EFI_ALREADY_STARTED;
  auto Form = TRY(Make<VLAN_FORM_CONTEXT>(Controller, TRY(OpenVlans(Controller))));
  TRY(Form->CreateVlanForm());
  TRY(InstalledProtocol::Install(Controller, VLAN_FORM_CONTEXT_GUID, Form.Get())).Keep();
  Form.Release();
  return EFI_SUCCESS;
}

EFI_STATUS Stop(EFI_DRIVER_BINDING_PROTOCOL*, EFI_HANDLE Controller, size_t ChildCount, const EFI_HANDLE* Children) {
  auto* Form = static_cast<VLAN_FORM_CONTEXT*>(TRY(HandleProtocol(Controller, VLAN_FORM_CONTEXT_GUID)));
  if (ChildCount > 0)
    return ChildCount == 1 && Children[0] == Form->Handle() ? Form->RemoveVlanForm().Status() : EFI_DEVICE_ERROR;

  TRY(Form->RemoveVlanForm());  // as a rule it has gone already, as the controller's child
  TRY(BootServices->UninstallProtocolInterface(Controller, &VLAN_FORM_CONTEXT_GUID, Form));
  Owned<VLAN_FORM_CONTEXT> Unbound{Form};
  return EFI_SUCCESS;
}

constinit EFI_DRIVER_BINDING_PROTOCOL Binding = {Supported, Start, Stop, DriverVersion, nullptr, nullptr};

}  // namespace

EFI_STATUS ImageMain() {
  TRY(SetUnloadHandler());
  Binding.ImageHandle = Binding.DriverBindingHandle = ThisImage;
  TRY(InstalledProtocol::Install<EFI_DRIVER_BINDING_PROTOCOL>(ThisImage, &Binding)).Keep();
  return EFI_SUCCESS;
}
