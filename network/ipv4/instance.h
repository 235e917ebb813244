// An instance: one child of the service binding, and the IPv4 protocol through which its user sends and receives.
#pragma once

#include "network/ipv4/output.h"

// A datagram that waits in the queues of all the instances that took it.
struct IP4_SHARED_PACKET : IP4_RECEIVED_PACKET, Shareable {
  explicit IP4_SHARED_PACKET(IP4_RECEIVED_PACKET Packet) : IP4_RECEIVED_PACKET(std::move(Packet)) {}
};

// A datagram in a user's hands. It shares nothing, because the user recycles it at TPL_NOTIFY, at any time. Then its
// service keeps it, with its event, for another datagram.
struct IP4_RECEIVE_WRAP : ListNode<> {
  void Recycle();

  Ip4Service* Service = nullptr;
  bool IsLent = false;
  IP4_HEADER Header;
  PacketBuffer Data;
  Event Recycled;
  EFI_IP4_RECEIVE_DATA RxData{};
};

class Ip4Instance : public EFI_IP4_PROTOCOL, public ListNode<> {
 public:
  explicit Ip4Instance(Ip4Service& Service);

  // Installs the protocol on a handle, or on a new one; and takes it off again, ending all that the instance does.
  Result<> Publish(EFI_HANDLE Child);
  Result<> Withdraw();
  EFI_HANDLE Handle() const { return ChildHandle; }
  bool IsBeingDestroyed() const { return BeingDestroyed; }

  bool IsConfigured() const { return Interface.Get() != nullptr; }
  bool IsPromiscuous() const { return IsConfigured() && Settings.AcceptPromiscuous; }
  bool Uses(const Ip4Interface& Other) const { return Interface.Get() == &Other; }
  Ip4Interface& OwnInterface() const { return *Interface; }
  RouteTable& OwnRoutes() const { return *Table; }

  // Makes the instance a child of its interface's ARP, if that has one.
  Result<> OpenArpOf(const Ip4Interface& Used);

  bool Accepts(const IP4_RECEIVED_PACKET& Packet, CAST_TYPE CastType) const;
  Result<> Enqueue(Shared<IP4_SHARED_PACKET> Packet);

  // Pairs queued packets with receive tokens.
  Result<> DeliverPacketToInstance();

  // One tick passes.
  void AgeReceivedPackets();
  void AgeTransmitTokens();
  IP4_TRANSMIT_WRAP* FindExpiredDatagram() const;

 private:
  struct QUEUED_PACKET : ListNode<> {
    Shared<IP4_SHARED_PACKET> Packet;
    size_t Cost = 0;
    uint32_t Life = 0;  // in ticks; 0 for no limit
  };

  // The protocol's members.
  Result<> GetModeData(EFI_IP4_MODE_DATA* Mode, EFI_MANAGED_NETWORK_CONFIG_DATA* MnpSettings,
                       EFI_SIMPLE_NETWORK_MODE* CardMode);
  Result<> Configure(const EFI_IP4_CONFIG_DATA* Wanted);
  Result<> JoinOrLeaveGroup(bool Join, const EFI_IPv4_ADDRESS* Group);
  Result<> Routes(bool Delete, const EFI_IPv4_ADDRESS* Subnet, const EFI_IPv4_ADDRESS* Mask,
                  const EFI_IPv4_ADDRESS* Gateway);
  Result<> Transmit(EFI_IP4_COMPLETION_TOKEN* Token);
  Result<> Receive(EFI_IP4_COMPLETION_TOKEN* Token);
  Result<> Cancel(EFI_IP4_COMPLETION_TOKEN* Token);
  Result<> Poll();

  Result<> CheckHasAddress() const;
  Result<> OpenMnp();
  Result<> DescribeMode(EFI_IP4_MODE_DATA& Mode);
  Result<> Attach(const EFI_IP4_CONFIG_DATA& Wanted);
  Result<> Reconfigure(const EFI_IP4_CONFIG_DATA& Wanted);
  Result<> TearDownIpInstance();
  Result<> JoinGroup(EFI_IPv4_ADDRESS Group);
  Result<> LeaveGroup(EFI_IPv4_ADDRESS Group);
  Result<> LeaveAllGroups();

  Result<> CancelToken(EFI_IP4_COMPLETION_TOKEN& Token);
  Result<> CancelInstanceTokens();
  Result<> CheckHeaderRequest(const EFI_IP4_TRANSMIT_DATA& TxData) const;
  Result<IP4_HEADER> BuildHeader(const EFI_IP4_TRANSMIT_DATA& TxData) const;
  Result<IP4_HEADER> TakeRawHeader(const EFI_IP4_TRANSMIT_DATA& TxData) const;
  Result<Owned<IP4_RECEIVE_WRAP>> BuildReceiveData(const Shared<IP4_SHARED_PACKET>& Packet) const;
  void Dequeue(QUEUED_PACKET& Queued);

  Ip4Service& Service;
  EFI_HANDLE ChildHandle = nullptr;
  bool BeingDestroyed = false;
  InstalledProtocol Installed;
  OpenedProtocol<EFI_MANAGED_NETWORK_PROTOCOL> MnpUse;

  EFI_IP4_CONFIG_DATA Settings{};
  Shared<Ip4Interface> Interface;  // these two while the instance is configured
  Shared<RouteTable> Table;
  OpenedProtocol<EFI_ARP_PROTOCOL> ArpUse;
  Vector<EFI_IPv4_ADDRESS> JoinedGroups;
  Vector<EFI_IP4_ROUTE_TABLE> ListedRoutes;  // what the last mode data points to

  List<IP4_TRANSMIT_WRAP> Transmissions;
  Vector<EFI_IP4_COMPLETION_TOKEN*> ReceiveTokens;
  OwningList<QUEUED_PACKET> ReceivedPackets;
  size_t QueuedMemory = 0;
};
