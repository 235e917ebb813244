// A service: all that the driver keeps for one controller, and the service binding that makes instances on it.
#pragma once

#include "network/ipv4/config/config2.h"
#include "network/ipv4/config/form.h"
#include "network/ipv4/igmp.h"
#include "network/ipv4/instance.h"
#include "network/ipv4/reassembly.h"

// How far the default address has come.
enum class SERVICE_STATE { Unstarted, DhcpStarted, Configured };

class Ip4Service : public EFI_IP4_SERVICE_BINDING_PROTOCOL, public ListNode<> {
 public:
  explicit Ip4Service(EFI_HANDLE Controller);
  ~Ip4Service();

  // Sets everything up, installs the protocols and applies the stored settings.
  Result<> Start();

  // Takes the protocols off the controller, or leaves both.
  Result<> Withdraw();

  Result<> DestroyChild(EFI_HANDLE Child);
  Ip4Instance* FindChild(EFI_HANDLE Child) const;

  // Does the work of the requests that the drivers below have completed.
  void ServeCompletions();

  // The data that one frame carries behind a header without options.
  uint32_t MaxPacketSize() const { return LinkPacketSize > IpsecOverhead ? LinkPacketSize - IpsecOverhead : 0; }

  // Among the configured interfaces.
  Ip4Interface* FindInterfaceBySubnet(uint32_t Address) const;
  Ip4Interface* FindInterfaceByAddress(uint32_t Address) const;

  // The interface with this address, made if there is none.
  Result<Shared<Ip4Interface>> ObtainInterface(uint32_t Address, uint32_t Mask);

  // A default interface without an address, and no default routes. Instances keep the old ones until they are reset.
  Result<> ReplaceDefaultInterface();
  Result<> SetDefaultInterfaceAddress(uint32_t Address, uint32_t Mask);

  void UpdatePromiscuous();
  // A wrap for a datagram that is to be delivered: one that a user gave back, or a new one.
  Result<Owned<IP4_RECEIVE_WRAP>> TakeReceiveWrap();
  void KeepUntilRecycled(Owned<IP4_RECEIVE_WRAP> Delivered);
  void Recycle(IP4_RECEIVE_WRAP& Returned);

  const EFI_HANDLE Controller;
  SERVICE_STATE State = SERVICE_STATE::Unstarted;
  bool Reconfigure = false;  // the next default address takes a new interface
  uint32_t IpsecOverhead = 0;

  List<IP4_TRANSMIT_WRAP> OwnPackets;  // those still on their way, the oldest first
  Ip4Link Link;
  List<Ip4Interface> Interfaces;
  Shared<Ip4Interface> DefaultInterface;
  Shared<RouteTable> DefaultRoutes;
  ReassemblyTable Reassembly;
  Igmp Groups{*this};
  OwningList<Ip4Instance> Children;
  Ip4Config2 Config{*this};

 private:
  Result<> CreateChild(EFI_HANDLE* Child);
  uint16_t TakeLowestFreeIndex();
  Result<> StartTimers();
  void Tick();
  void CheckMedia();

  uint16_t InterfaceIndex = 0;
  uint32_t LinkPacketSize = 0;
  bool MediaPresent = true;
  // These change at TPL_NOTIFY. The delivered ones are here, since a user may recycle one after its instance has gone.
  OwningList<IP4_RECEIVE_WRAP> DeliveredPackets;
  OwningList<IP4_RECEIVE_WRAP> SpareWraps;
  size_t SpareWrapCount = 0;
  Ip4Form Form{*this};
  Event TickTimer;
  Event MediaTimer;
  InstalledProtocol InstalledConfig;
  InstalledProtocol InstalledBinding;
};

// In the order of their interface indexes.
extern constinit OwningList<Ip4Service> Ip4Services;
