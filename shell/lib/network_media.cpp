// Asks a network card about its link, restarting it where it takes that.
#include "shell/lib/network_media.h"

#include <algorithm>

#include "platform/base/device_path.h"
#include "platform/base/protocol.h"
#include "platform/uefi/adapter_information.h"

namespace {

Result<bool> ProbeByRestarting(EFI_SIMPLE_NETWORK_PROTOCOL& Card) {
  const EFI_SIMPLE_NETWORK_MODE Before = *Card.Mode;
  TRY(Card.Shutdown(&Card));
  TRY(Card.Stop(&Card));
  TRY(Card.Start(&Card));
  TRY(Card.Initialize(&Card, 0, 0));
  bool Present = Card.Mode->MediaPresent;

  size_t Groups = std::min<size_t>(Before.MCastFilterCount, MAX_MCAST_FILTER_CNT);
  TRY(Card.ReceiveFilters(&Card, Before.ReceiveFilterSetting, Before.ReceiveFilterMask ^ Before.ReceiveFilterSetting,
                          Groups == 0, Groups, Groups == 0 ? nullptr : Before.MCastFilter));
  return Present;
}

Result<bool> ProbeByInitializing(EFI_SIMPLE_NETWORK_PROTOCOL& Card) {
  bool WasStopped = Card.Mode->State == EfiSimpleNetworkStopped;
  if (WasStopped) TRY(Card.Start(&Card));
  Finally StopAgain{[&] {
    if (WasStopped) Card.Stop(&Card);
  }};
  if (Failed(Card.Initialize(&Card, 0, 0))) return EFI_DEVICE_ERROR;
  bool Present = Card.Mode->MediaPresent;
  Card.Shutdown(&Card);
  return Present;
}

// EFI_UNSUPPORTED when the adapter cannot tell.
Result<MEDIA_STATE> AskAdapter(EFI_HANDLE Card) {
  auto* Adapter = OrEmpty(HandleProtocol<EFI_ADAPTER_INFORMATION_PROTOCOL>(Card));
  if (!Adapter) return EFI_UNSUPPORTED;
  void* Block = nullptr;
  size_t Size = 0;
  TRY(Adapter->GetInformation(Adapter, &EFI_ADAPTER_INFO_MEDIA_STATE::Guid, &Block, &Size));
  auto Information = Bytes::Adopt(static_cast<uint8_t*>(Block), Size);
  return MEDIA_STATE{TRY(ReadAt<EFI_ADAPTER_INFO_MEDIA_STATE>(Information)).MediaState};
}

}  // namespace

Result<SIMPLE_NETWORK> FindSimpleNetworkHandle(EFI_HANDLE Handle) {
  if (!HasProtocol(Handle, EFI_SIMPLE_NETWORK_PROTOCOL::Guid))
    Handle = TRY(LocateDevice(EFI_SIMPLE_NETWORK_PROTOCOL::Guid, TRY(DevicePathOf(Handle)))).Handle;
  return SIMPLE_NETWORK{Handle, TRY(HandleProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(Handle))};
}

Result<bool> ProbeNetworkMedia(EFI_HANDLE Handle) {
  auto* Card = OrEmpty(FindSimpleNetworkHandle(Handle)).Protocol;
  if (!Card) return EFI_INVALID_PARAMETER;
  if (!Card->Mode->MediaPresentSupported) return EFI_UNSUPPORTED;
  uint32_t Interrupts = 0;
  TRY(Card->GetStatus(Card, &Interrupts, nullptr));
  if (Card->Mode->MediaPresent) return true;

  // Some cards look at their link only while they are being initialized.
  if (Card->Mode->State > EfiSimpleNetworkInitialized) return EFI_DEVICE_ERROR;
  return Card->Mode->State == EfiSimpleNetworkInitialized ? ProbeByRestarting(*Card) : ProbeByInitializing(*Card);
}

Result<MEDIA_STATE> GetNetworkMediaState(EFI_HANDLE Handle) {
  auto Card = FindSimpleNetworkHandle(Handle);
  if (!Card) return EFI_INVALID_PARAMETER;
  if (auto Reported = AskAdapter(Card->Handle); Reported.Status() != EFI_UNSUPPORTED) return Reported;
  return MEDIA_STATE{TRY(ProbeNetworkMedia(Handle)) ? EFI_SUCCESS : EFI_NO_MEDIA};
}
