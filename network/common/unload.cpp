// Taking a network driver off its controllers and out of the handle database.
#include "network/common/unload.h"

#include "platform/base/protocol.h"
#include "platform/uefi/driver_model.h"
#include "platform/uefi/image.h"

namespace {

constexpr const EFI_GUID* DriverProtocols[] = {&EFI_DRIVER_BINDING_PROTOCOL::Guid, &EFI_COMPONENT_NAME_PROTOCOL::Guid,
                                               &EFI_COMPONENT_NAME2_PROTOCOL::Guid};

Result<Vector<EFI_HANDLE>> ListDriversOf(EFI_HANDLE Image) {
  auto Drivers = TRY(HandlesWith(EFI_DRIVER_BINDING_PROTOCOL::Guid));
  Drivers.EraseIf([Image](EFI_HANDLE Driver) {
    auto* Binding = OrEmpty(HandleProtocol<EFI_DRIVER_BINDING_PROTOCOL>(Driver));
    return !Binding || Binding->ImageHandle != Image;
  });
  return Drivers;
}

}  // namespace

Result<> DisconnectNetworkDriver(EFI_HANDLE Image) {
  auto Handles = TRY(ListAllHandles());
  for (EFI_HANDLE Driver : TRY(ListDriversOf(Image)))
    for (EFI_HANDLE Handle : Handles) BootServices->DisconnectController(Handle, Driver, nullptr);
  return {};
}

EFI_STATUS UnloadNetworkDriver(EFI_HANDLE Image) {
  TRY(DisconnectNetworkDriver(Image));
  for (EFI_HANDLE Driver : TRY(ListDriversOf(Image)))
    for (const EFI_GUID* Protocol : DriverProtocols)
      if (auto Interface = HandleProtocol(Driver, *Protocol))
        BootServices->UninstallProtocolInterface(Driver, Protocol, *Interface);
  return EFI_SUCCESS;
}

Result<> SetUnloadHandler(EFI_STATUS (*Unload)(EFI_HANDLE Image)) {
  TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage))->Unload = Unload;
  return {};
}
