// One instance of the DHCPv4 protocol (UEFI 2.10, 29.2; RFC 2131). It obtains a lease, and neither renews nor releases
// it. The instances of a link work side by side, each under its own transaction id.
#pragma once

#include "firmware/services/network/dhcp_message.h"
#include "firmware/services/network/service.h"

class DhcpClient final : public EFI_DHCP4_PROTOCOL, public ServedChild, FrameListener {
 public:
  explicit DhcpClient(Link& Network);
  Result<> Prepare() override;

 private:
  // The caller's configuration, with our own copies of what it points to.
  struct SETTINGS {
    static Result<SETTINGS> From(const EFI_DHCP4_CONFIG_DATA& Given);

    EFI_DHCP4_CALLBACK Callback;
    void* CallbackContext;
    Vector<uint32_t> DiscoverSeconds;
    Vector<uint32_t> RequestSeconds;
    Bytes Options;  // as on the wire
  };

  Result<> GetModeData(EFI_DHCP4_MODE_DATA* ModeData);
  Result<> Configure(const EFI_DHCP4_CONFIG_DATA* ConfigData);
  Result<> Start(EFI_EVENT Done);
  Result<> Stop();
  Result<> Parse(EFI_DHCP4_PACKET* Packet, uint32_t* OptionCount, EFI_DHCP4_PACKET_OPTION** OptionList) const;

  Result<> WaitForOutcome();
  bool IsNegotiating() const { return State == Dhcp4Selecting || State == Dhcp4Requesting; }
  void Enter(EFI_DHCP4_STATE Next);
  void CheckTimer();
  void SendOrGiveUp();
  Result<> SendMessage();
  void OnFrame(const RECEIVED_FRAME& Frame) override;
  void OnOffer(DhcpMessage Offer);
  void OnAck(DhcpMessage Ack);
  void OnNak(DhcpMessage Nak);
  EFI_STATUS Consult(EFI_DHCP4_EVENT Step, DhcpMessage* Message);
  void Finish(EFI_STATUS Status);

  Link& Network;
  SETTINGS Settings{};
  EFI_DHCP4_STATE State = Dhcp4Stopped;
  uint32_t TransactionId = 0;
  size_t Tries = 0;  // in this state
  size_t Refusals = 0;
  std::optional<DhcpMessage> Reply;  // the chosen offer, then its acknowledgment
  Event Timer;                       // the end of this try
  Event Watch;                       // looks at the timer for a caller who does not wait
  EFI_EVENT Completion = nullptr;
  EFI_STATUS Outcome = EFI_SUCCESS;
};

using DhcpService = ServiceOf<EFI_DHCP4_SERVICE_BINDING_PROTOCOL, EFI_DHCP4_PROTOCOL, DhcpClient, Link>;
