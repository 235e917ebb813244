// One instance of the TCP4 protocol (UEFI 2.10, 28.1): its tokens, over a connection and an IPv4 child of its own. It
// only opens actively, and has no urgent data, keep-alive, time stamps or selective acknowledgments.
#pragma once

#include "firmware/services/network/service.h"
#include "firmware/services/network/tcp/ip_channel.h"
#include "platform/base/device_path.h"

class TcpSocket final : public EFI_TCP4_PROTOCOL, public ServedChild {
 public:
  explicit TcpSocket(const TCP_CONTROLLER& Controller);
  ~TcpSocket() override { Reset(); }
  Result<> Prepare() override;

  EFI_HANDLE IpHandle() const { return Ip.Handle(); }

 private:
  // All that an instance has only while it is configured.
  struct ENDPOINT {
    explicit ENDPOINT(EFI_IP4_PROTOCOL* Ip) : Channel(Ip) {}

    IpChannel Channel;
    EFI_TCP4_CONFIG_DATA Config;
    EFI_TCP4_OPTION Options;
    DevicePath Path;
    InstalledProtocol InstalledPath;
    std::optional<TcpConnection> Connection;  // from Connect on
  };

  Result<> GetModeData(EFI_TCP4_CONNECTION_STATE* StateOut, EFI_TCP4_CONFIG_DATA* ConfigData, EFI_IP4_MODE_DATA* IpMode,
                       EFI_MANAGED_NETWORK_CONFIG_DATA* ManagedConfig, EFI_SIMPLE_NETWORK_MODE* CardMode) const;
  Result<> Configure(const EFI_TCP4_CONFIG_DATA* ConfigData);
  Result<> Routes(bool Delete, const EFI_IPv4_ADDRESS* Subnet, const EFI_IPv4_ADDRESS* Mask,
                  const EFI_IPv4_ADDRESS* Gateway) const;
  Result<> Connect(EFI_TCP4_CONNECTION_TOKEN* Token);
  Result<> Transmit(EFI_TCP4_IO_TOKEN* Token);
  Result<> Receive(EFI_TCP4_IO_TOKEN* Token);
  Result<> Close(EFI_TCP4_CLOSE_TOKEN* Token);
  Result<> Cancel(EFI_TCP4_COMPLETION_TOKEN* Token);
  Result<> Poll();

  EFI_TCP4_CONNECTION_STATE State() const;
  Result<> InstallPath(ENDPOINT& Opened) const;
  Result<> CheckIsNew(const EFI_TCP4_COMPLETION_TOKEN& Token) const;
  void Reset();
  bool AbortTokens(const EFI_TCP4_COMPLETION_TOKEN* Only);

  void OnArrival();
  void OnTick();
  void Advance();
  void FeedTransmitters(TcpConnection& Connection);
  void FillReceivers(TcpConnection& Connection);

  const TCP_CONTROLLER& Controller;
  IpChild Ip;
  Event Arrival;
  Event Ticker;
  bool IsTicking = false;
  Owned<ENDPOINT> Endpoint;

  EFI_TCP4_COMPLETION_TOKEN* Connecting = nullptr;
  EFI_TCP4_COMPLETION_TOKEN* Closing = nullptr;
  Vector<EFI_TCP4_IO_TOKEN*> Receivers;
  Vector<EFI_TCP4_IO_TOKEN*> Transmitters;
  size_t Transmitted = 0;  // of the first transmitter's bytes
};

using TcpService = ServiceOf<EFI_TCP4_SERVICE_BINDING_PROTOCOL, EFI_TCP4_PROTOCOL, TcpSocket, const TCP_CONTROLLER>;
