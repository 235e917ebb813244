// The hosted machine's Ethernet card: the simple network and adapter information protocols over a wire.
#pragma once

#include <deque>
#include <memory>

#include "firmware/host/device.h"
#include "firmware/host/device_handle.h"
#include "firmware/host/network/frames.h"
#include "platform/base/event.h"
#include "platform/uefi/adapter_information.h"
#include "platform/uefi/simple_network.h"

class NetworkCard : public Host::Device, public EFI_SIMPLE_NETWORK_PROTOCOL, public EFI_ADAPTER_INFORMATION_PROTOCOL {
 public:
  explicit NetworkCard(std::shared_ptr<Wire> Cable, ETHERNET_ADDRESS Address = CardStation.Mac);
  ~NetworkCard() override;

  EFI_HANDLE Handle() const { return OwnHandle.Get(); }
  void SetMediaPresent(bool Present) { CardMode.MediaPresent = Present; }

  void BeforeSleep(Host::SLEEP& Sleep) override;
  void AfterSleep(const Host::SLEEP& Sleep) override;

 private:
  Result<> Start();
  Result<> Stop();
  Result<> Initialize(size_t ExtraReceiveBytes, size_t ExtraTransmitBytes);
  Result<> Reset(bool ExtendedVerification);
  Result<> Shutdown();
  Result<> ReceiveFilters(uint32_t Enable, uint32_t Disable, bool ResetGroups, size_t GroupCount,
                          const EFI_MAC_ADDRESS* Groups);
  Result<> GetStatus(uint32_t* Interrupts, void** SentBuffer);
  Result<> Transmit(size_t HeaderSize, size_t Size, void* Buffer, const EFI_MAC_ADDRESS* Source,
                    const EFI_MAC_ADDRESS* Destination, const uint16_t* Type);
  Result<> Receive(size_t* HeaderSize, size_t* Size, void* Buffer, EFI_MAC_ADDRESS* Source,
                   EFI_MAC_ADDRESS* Destination, uint16_t* Type);
  Result<> GetInformation(const EFI_GUID* Type, void** Block, size_t* Size) const;
  Result<> SetInformation(const EFI_GUID* Type, const void* Block, size_t Size);

  Result<> CheckInitialized() const;
  bool PassesFilters(ETHERNET_ADDRESS Destination) const;
  void OnFrame(ByteView Data);
  void OnPacketWait();
  void UseWire(const std::function<void()>& Work);
  void Announce();

  std::shared_ptr<Wire> Cable;
  EFI_SIMPLE_NETWORK_MODE CardMode;
  std::deque<Frame> Arrived;
  std::vector<Frame> Spares;  // the buffers of frames that were received, kept for the next ones
  std::deque<void*> SentBuffers;
  bool IsInWire = false;
  bool WasEmpty = false;  // at the last Receive

  EFI_EVENT Interrupt = nullptr;
  bool IsAnnounced = false;  // the interrupt has been signalled since the last Receive

  Event PacketWaiting;
  DeviceHandle OwnHandle;
};
