// Multicast groups, and IGMP version 2 with its fallback to version 1 (RFC 2236).
#pragma once

#include "network/ipv4/header.h"

class Ip4Service;

class Igmp {
 public:
  explicit Igmp(Ip4Service& Service) : Service(Service) {}

  // Every host is in this group, and never reports it.
  Result<> JoinAllHosts();

  // Joins are counted: the first is announced, and the last to leave says so.
  Result<> Join(uint32_t Group);
  Result<> Leave(uint32_t Group);
  bool IsMember(uint32_t Group) { return LookupGroupRecord(Group) != nullptr; }

  void Receive(ByteView Packet);
  void Tick();

 private:
  struct IGMP_GROUP_RECORD {
    uint32_t Address;
    EFI_MAC_ADDRESS Mac;
    size_t References = 1;
    uint32_t Delay = 0;  // ticks until the next report; 0 if none is due
    bool ReportedByUs = false;
  };

  IGMP_GROUP_RECORD* LookupGroupRecord(uint32_t Group);
  void ScheduleReports(uint32_t Group, uint8_t MaxResponseTime);
  Result<> ReportGroupMembership(uint32_t Group);
  Result<> TransmitIgmpPacket(uint32_t Destination, uint8_t Type, uint32_t Group);

  Ip4Service& Service;
  Vector<IGMP_GROUP_RECORD> Groups;  // the newest first
  uint32_t OldQuerierTicks = 0;      // for how long a querier of version 1 still counts as present
};
