// A child of the IPv4 service, as the way between two addresses for TCP's segments.
#pragma once

#include "firmware/services/network/tcp/connection.h"
#include "platform/base/event.h"
#include "platform/base/list.h"
#include "platform/base/protocol.h"
#include "platform/uefi/ip4.h"

struct TCP_CONTROLLER {
  EFI_HANDLE Handle;
  EFI_HANDLE Agent;
};

// A child that the TCP driver has open, so that the driver is stopped before the IPv4 service goes.
class IpChild {
 public:
  ~IpChild();
  Result<> Create(const TCP_CONTROLLER& Controller);

  EFI_HANDLE Handle() const { return Child; }
  EFI_IP4_PROTOCOL* Get() const { return Opened.Get(); }
  EFI_IP4_PROTOCOL* operator->() const { return Opened.Get(); }

 private:
  EFI_IP4_SERVICE_BINDING_PROTOCOL* Binding = nullptr;
  EFI_HANDLE Child = nullptr;
  OpenedProtocol<EFI_IP4_PROTOCOL> Opened;
};

// Has a child configured for as long as it lives.
class IpChannel final : public SegmentCarrier {
 public:
  explicit IpChannel(EFI_IP4_PROTOCOL* Ip) : Ip(Ip) {}
  ~IpChannel();

  // Sets the station address and mask where they are the default ones. The event is signalled when packets arrive.
  Result<> Open(EFI_TCP4_CONFIG_DATA& Config, EFI_EVENT Arrival);

  uint16_t SegmentSize() const { return LargestPacket - sizeof(TCP_HEADER); }

  // Hands over the intact segments from the peer that have arrived.
  void Receive(auto Handle) {
    while (EFI_IP4_RECEIVE_DATA* Packet = TakePacket()) {
      if (auto Segment = SegmentOf(*Packet)) Handle(*Segment);
      BootServices->SignalEvent(Packet->RecycleSignal);
    }
  }

  // The IPv4 driver knew no route for the last segment.
  bool IsUnreachable() const { return LastTransmit == EFI_NOT_FOUND; }

  ByteSpan SegmentBuffer() override;
  void SendSegment(size_t Length) override;

 private:
  // It is with the IPv4 driver until its event is signalled, which takes a while when the next hop is being resolved.
  struct PARCEL : ListNode<> {
    void OnSent() { IsUnderWay = false; }

    bool IsUnderWay;
    Event Sent;
    EFI_IP4_COMPLETION_TOKEN Token;
    EFI_IP4_TRANSMIT_DATA Description;
    uint8_t Content[EthernetMtu];
  };

  EFI_IP4_RECEIVE_DATA* TakePacket();
  Result<TCP_SEGMENT> SegmentOf(const EFI_IP4_RECEIVE_DATA& Packet);
  Result<PARCEL*> ObtainParcel();

  EFI_IP4_PROTOCOL* const Ip;
  EFI_IPv4_ADDRESS Local{};
  EFI_IPv4_ADDRESS Remote{};
  uint16_t LargestPacket = 0;
  EFI_IP4_COMPLETION_TOKEN Receiver{};
  bool IsReceiving = false;
  Bytes Joined;  // a packet that came in several pieces
  OwningList<PARCEL> Parcels;
  PARCEL* Current = nullptr;
  EFI_STATUS LastTransmit = EFI_SUCCESS;
};
