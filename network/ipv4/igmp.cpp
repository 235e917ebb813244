// Joining and leaving groups, and answering queries.
#include "network/ipv4/igmp.h"

#include "network/ipv4/output.h"
#include "network/ipv4/service.h"
#include "network/ipv4/ticks.h"

namespace {

struct [[gnu::packed]] IGMP_MESSAGE {
  uint8_t Type;
  uint8_t MaxResponseTime;  // tenths of a second
  uint16_t Checksum;
  BigEndian<uint32_t> Group;
};
static_assert(sizeof(IGMP_MESSAGE) == 8);

constexpr uint8_t MembershipQuery = 0x11;
constexpr uint8_t Version1Report = 0x12;
constexpr uint8_t Version2Report = 0x16;
constexpr uint8_t LeaveGroup = 0x17;

constexpr uint32_t AllHosts = ToNumber({224, 0, 0, 1});
constexpr uint32_t AllRouters = ToNumber({224, 0, 0, 2});
constexpr uint8_t RouterAlertOption[] = {0x94, 0x04, 0x00, 0x00};

constexpr uint32_t UnsolicitedReportTicks = 10;
constexpr uint32_t OldQuerierLifeInTicks = 400;
constexpr uint8_t OldQuerierResponseTime = 100;
constexpr uint8_t TenthsPerTick = 10;

}  // namespace

Igmp::IGMP_GROUP_RECORD* Igmp::LookupGroupRecord(uint32_t Group) {
  return Groups.FindIf([Group](const auto& Record) { return Record.Address == Group; });
}

Result<> Igmp::JoinAllHosts() {
  EFI_MAC_ADDRESS Mac = TRY(Service.Link.MapMulticastToMac(AllHosts));
  TRY(Service.Link.JoinGroup(Mac));
  return Groups.Append({AllHosts, Mac});
}

Result<> Igmp::Join(uint32_t Group) {
  if (auto* Record = LookupGroupRecord(Group)) {
    ++Record->References;
    return {};
  }
  TRY(Groups.Reserve(Groups.size() + 1));
  EFI_MAC_ADDRESS Mac = TRY(Service.Link.MapMulticastToMac(Group));
  TRY(ReportGroupMembership(Group));
  TRY(Service.Link.JoinGroup(Mac));
  return Groups.Insert(0, {.Address = Group, .Mac = Mac, .Delay = UnsolicitedReportTicks, .ReportedByUs = true});
}

Result<> Igmp::Leave(uint32_t Group) {
  auto* Record = LookupGroupRecord(Group);
  if (!Record) return EFI_DEVICE_ERROR;
  if (Record->References > 1) {
    --Record->References;
    return {};
  }

  // Thirty-two groups map to each MAC address.
  IGMP_GROUP_RECORD Left = *Record;
  bool MacIsShared = Groups.FindIf([&](const auto& Other) { return Other.Address != Group && Other.Mac == Left.Mac; });
  if (!MacIsShared && !Service.Link.LeaveGroup(Left.Mac)) return EFI_DEVICE_ERROR;
  Groups.EraseIf([Group](const auto& Other) { return Other.Address == Group; });
  if (Left.ReportedByUs && OldQuerierTicks == 0) Ignore(TransmitIgmpPacket(AllRouters, LeaveGroup, Group));
  return {};
}

void Igmp::Receive(ByteView Packet) {
  auto Message = ReadAt<IGMP_MESSAGE>(Packet);
  if (!Message || !IsChecksumIntact(Packet)) return;

  if (Message->Type == MembershipQuery) {
    ScheduleReports(Message->Group, Message->MaxResponseTime);
  } else if (Message->Type == Version1Report || Message->Type == Version2Report) {
    auto* Record = LookupGroupRecord(Message->Group);
    if (!Record || Record->Delay == 0) return;
    Record->Delay = 0;
    Record->ReportedByUs = false;
  }
}

void Igmp::ScheduleReports(uint32_t Group, uint8_t MaxResponseTime) {
  if (MaxResponseTime == 0) {
    OldQuerierTicks = OldQuerierLifeInTicks;
    MaxResponseTime = OldQuerierResponseTime;
  }

  // Membership of the all-systems group is never reported, be the query general or for that group (RFC 2236, 6).
  uint32_t Delay = MaxResponseTime < TenthsPerTick ? 1 : MaxResponseTime / TenthsPerTick;
  for (IGMP_GROUP_RECORD& Record : Groups) {
    if (Record.Address == AllHosts || (Group != 0 && Group != Record.Address)) continue;
    if (Record.Delay == 0 || Record.Delay > Delay) Record.Delay = Delay;
  }
}

void Igmp::Tick() {
  CountDown(OldQuerierTicks);
  // By index: sending may run a user's deferred call, which may join or leave.
  for (size_t Index = 0; Index < Groups.size(); ++Index) {
    IGMP_GROUP_RECORD& Record = Groups[Index];
    if (!CountDown(Record.Delay)) continue;
    Record.ReportedByUs = true;
    Ignore(ReportGroupMembership(Record.Address));
  }
}

Result<> Igmp::ReportGroupMembership(uint32_t Group) {
  return TransmitIgmpPacket(Group, OldQuerierTicks > 0 ? Version1Report : Version2Report, Group);
}

Result<> Igmp::TransmitIgmpPacket(uint32_t Destination, uint8_t Type, uint32_t Group) {
  IGMP_MESSAGE Message{.Type = Type, .Group = Group};
  Message.Checksum = InternetChecksum(BytesOf(Message));
  IP4_HEADER Header{{.TimeToLive = 1, .Protocol = INTERNET_HEADER::Igmp, .Destination = Destination}};
  Header.SetOptions(RouterAlertOption);
  return SendOwnPacket(Service, Header, TRY(DuplicatePacketBuffer(BytesOf(Message))));
}
