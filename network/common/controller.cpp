// A controller's MAC address, VLAN and media.
#include "network/common/controller.h"

#include "network/common/service_child.h"
#include "platform/base/device_path.h"
#include "platform/base/event.h"
#include "platform/base/format.h"
#include "platform/uefi/managed_network.h"
#include "shell/lib/network_media.h"

namespace {

constexpr uint64_t MediaPollInterval = 100 * TicksPerMillisecond;

Result<NIC_ADDRESS> AddressInMode(const EFI_SIMPLE_NETWORK_MODE& Mode) {
  if (Mode.HwAddressSize > sizeof Mode.CurrentAddress) return EFI_DEVICE_ERROR;
  return NIC_ADDRESS{Mode.CurrentAddress, Mode.HwAddressSize};
}

}  // namespace

Result<NIC_ADDRESS> ReadNicMacAddress(EFI_HANDLE Controller) {
  if (auto Card = FindSimpleNetworkHandle(Controller)) return AddressInMode(*Card->Protocol->Mode);

  using MnpChild = ServiceChild<EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL, EFI_MANAGED_NETWORK_PROTOCOL>;
  auto Mnp = TRY(MnpChild::Create(Controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL));
  EFI_SIMPLE_NETWORK_MODE Mode{};
  if (EFI_STATUS Status = Mnp->GetModeData(Mnp.Get(), nullptr, &Mode); Status != EFI_NOT_STARTED) TRY(Status);
  return AddressInMode(Mode);
}

uint16_t FindVlanIdInPath(EFI_HANDLE Controller) {
  auto Node = OrEmpty(DevicePathOf(Controller)).Find<VLAN_DEVICE_PATH>();
  return Node ? Node->VlanId : 0;
}

Result<String> FormatNicMacString(EFI_HANDLE Controller) {
  auto Mac = TRY(ReadNicMacAddress(Controller));
  String Text;
  for (uint8_t Byte : Mac.View()) TRY(AppendFormat(Text, "%02x", Byte));
  if (uint16_t VlanId = FindVlanIdInPath(Controller)) TRY(AppendFormat(Text, "\\%04x", VlanId));
  return Text;
}

Result<> WaitForNetworkMedia(EFI_HANDLE Controller, uint64_t Timeout, EFI_STATUS& MediaState) {
  MediaState = EFI_SUCCESS;
  MediaState = TRY(GetNetworkMediaState(Controller)).State;
  if (Timeout < MediaPollInterval) return {};

  for (; MediaState == EFI_NOT_READY; Timeout -= MediaPollInterval) {
    if (Timeout < MediaPollInterval) return EFI_TIMEOUT;
    auto Pause = Event::After(MediaPollInterval);
    if (!Pause) return EFI_DEVICE_ERROR;
    while (!Pause->Check()) continue;
    MediaState = TRY(GetNetworkMediaState(Controller)).State;
  }
  return {};
}
