// A service's start and end, its children, its interfaces and its timers.
#include "network/ipv4/service.h"

#include "network/common/controller.h"
#include "network/ipv4/input.h"

constinit OwningList<Ip4Service> Ip4Services;

namespace {

constexpr uint32_t VlanTagLength = 4;
// ToTicks and the lives counted in ticks take a tick for one second: a reassembly entry with a
// life of 120 waits about two minutes. Another interval here would stretch or shorten them all.
constexpr uint64_t TickInterval = TicksPerSecond;
constexpr uint64_t MediaCheckInterval = TicksPerSecond / 2;
constexpr size_t MaxSpareWraps = 64;

}  // namespace

Ip4Service::Ip4Service(EFI_HANDLE Controller)
    : EFI_IP4_SERVICE_BINDING_PROTOCOL{{.CreateChild = Thunk<&Ip4Service::CreateChild>,
                                        .DestroyChild = Thunk<&Ip4Service::DestroyChild>}},
      Controller(Controller) {}

Ip4Service::~Ip4Service() {
  // Recycle changes both lists from a notification at TPL_NOTIFY, so they are emptied at that
  // level.
  RaisedTpl Recycling{TPL_NOTIFY};
  DeliveredPackets.Clear();
  SpareWraps.Clear();
}

// Moves the service to its place in the list.
uint16_t Ip4Service::TakeLowestFreeIndex() {
  List<Ip4Service>& Services = Ip4Services;
  Services.Append(*this);
  // Needs the others sorted by index. With 0, 1 and 3 taken, the count passes 0 and 1, meets 3
  // while at 2, and the service goes before that one with index 2. Without a gap it reaches itself
  // at the end, and the index is the number of the others.
  for (Ip4Service& Other : Services) {
    if (&Other == this) break;
    if (Other.InterfaceIndex != InterfaceIndex) {
      Services.InsertBefore(Other, *this);
      break;
    }
    ++InterfaceIndex;
  }
  return InterfaceIndex;
}

Result<> Ip4Service::Start() {
  TRY(Link.Open(Controller));
  // With 1500 bytes from the link and a header of 20 this is 1480, or 1476 if the controller's
  // path has a VLAN.
  LinkPacketSize = Link.Mode().MaxPacketSize - MinHeaderLength - (FindVlanIdInPath(Controller) ? VlanTagLength : 0);
  TRY(Groups.JoinAllHosts());
  TRY(ReplaceDefaultInterface());
  TRY(Config.Initialize(TakeLowestFreeIndex()));
  TRY(Form.Install());
  InstalledBinding = TRY(InstalledProtocol::Install<EFI_IP4_SERVICE_BINDING_PROTOCOL>(Controller, this));
  InstalledConfig = TRY(InstalledProtocol::Install<EFI_IP4_CONFIG2_PROTOCOL>(Controller, &Config));
  // The link is open, a default interface exists and Config has its index by now; the stored
  // settings build on these.
  TRY(Config.ApplyStoredSettings());
  TRY(Link.StartInterfaceReceive());
  SeedIdentification();
  return StartTimers();
}

Result<> Ip4Service::StartTimers() {
  constexpr uint32_t Timer = EVT_TIMER | EVT_NOTIFY_SIGNAL;
  TickTimer = TRY(Event::Create<&Ip4Service::Tick>(Timer, TPL_CALLBACK, this));
  MediaTimer = TRY(Event::Create<&Ip4Service::CheckMedia>(Timer, TPL_CALLBACK, this));
  TRY(TickTimer.SetTimer(TimerPeriodic, TickInterval));
  return MediaTimer.SetTimer(TimerPeriodic, MediaCheckInterval);
}

Result<> Ip4Service::Withdraw() {
  TRY(InstalledConfig.Uninstall());
  auto Outcome = InstalledBinding.Uninstall();
  // The binding is still there, so the configuration protocol is put back and the controller has
  // both again. The caller gets the binding's error, unless putting it back fails as well.
  if (!Outcome) InstalledConfig = TRY(InstalledProtocol::Install<EFI_IP4_CONFIG2_PROTOCOL>(Controller, &Config));
  return Outcome;
}

Result<> Ip4Service::CreateChild(EFI_HANDLE* Child) {
  if (!Child) return EFI_INVALID_PARAMETER;
  DriverSection Section;
  auto Instance = TRY(Make<Ip4Instance>(*this));
  // The instance joins Children only once it is published; if that fails, it goes away with its
  // owner here.
  TRY(Instance->Publish(*Child));
  *Child = Children.Append(std::move(Instance)).Handle();
  return {};
}

Result<> Ip4Service::DestroyChild(EFI_HANDLE Child) {
  if (!Child) return EFI_INVALID_PARAMETER;
  RaisedTpl Tpl{TPL_CALLBACK};
  Ip4Instance* Instance = FindChild(Child);
  // A handle that has the protocol but is not in Children belongs elsewhere, which makes it a
  // wrong parameter; one without the protocol is no IPv4 child at all.
  if (!Instance) return HasProtocol(Child, EFI_IP4_PROTOCOL::Guid) ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
  // A call that comes while an earlier one is still withdrawing the instance leaves the removal to
  // that one.
  if (Instance->IsBeingDestroyed()) return {};
  // If this fails, the instance stays in Children and can be destroyed later.
  TRY(Instance->Withdraw());
  Children.Remove(*Instance);
  return {};
}

Ip4Instance* Ip4Service::FindChild(EFI_HANDLE Child) const {
  return Children.FindIf([Child](const auto& Instance) { return Instance.Handle() == Child; });
}

Ip4Interface* Ip4Service::FindInterfaceBySubnet(uint32_t Address) const {
  return Interfaces.FindIf(
      [&](const auto& Interface) { return Interface.IsConfigured() && Interface.IsInSubnet(Address); });
}

Ip4Interface* Ip4Service::FindInterfaceByAddress(uint32_t Address) const {
  return Interfaces.FindIf(
      [&](const auto& Interface) { return Interface.IsConfigured() && Interface.Address() == Address; });
}

Result<Shared<Ip4Interface>> Ip4Service::ObtainInterface(uint32_t Address, uint32_t Mask) {
  for (Ip4Interface& Existing : Interfaces)
    if (Existing.IsConfigured() && Existing.HasAddress(Address, Mask)) return Shared{&Existing};

  // Interfaces does not own what it lists. The returned Shared is the first owner, and a caller
  // that drops it lets the interface go.
  Shared Interface{TRY(Make<Ip4Interface>(Link, Controller))};
  if (!Interface->SetInterfaceAddress(Address, Mask)) return EFI_DEVICE_ERROR;
  Interfaces.Append(*Interface);
  return Interface;
}

Result<> Ip4Service::ReplaceDefaultInterface() {
  auto Interface = TRY(Make<Ip4Interface>(Link, Controller));
  // Both objects are made before either member changes, so a want of memory leaves the old pair in
  // place.
  DefaultRoutes = TRY(Make<RouteTable>());
  Interfaces.Prepend(*Interface);
  DefaultInterface = std::move(Interface);
  Reassembly.ClearReassemblyTable();
  State = SERVICE_STATE::Unstarted;
  Reconfigure = false;
  return {};
}

Result<> Ip4Service::SetDefaultInterfaceAddress(uint32_t Address, uint32_t Mask) {
  // For the address that it has already, the interface and its routes stay, and only the state
  // below changes.
  if (!DefaultInterface->HasAddress(Address, Mask)) {
    if (Reconfigure) TRY(ReplaceDefaultInterface());
    // Done before the address is set, so that the route cannot fail for memory once the interface
    // has its address.
    TRY(DefaultRoutes->Reserve(1));
    TRY(DefaultInterface->SetInterfaceAddress(Address, Mask));
    Ignore(DefaultRoutes->InsertRoute({Address, Mask}));  // it has room, and may be there already
    for (Ip4Instance& Instance : Children)
      if (Instance.Uses(*DefaultInterface)) TRY(Instance.OpenArpOf(*DefaultInterface));
  }
  Reconfigure = false;
  State = SERVICE_STATE::Configured;
  return {};
}

void Ip4Service::UpdatePromiscuous() {
  // Worked out from all children, so one that stops asking does not end it for another that still
  // does.
  Link.SetPromiscuous(Children.FindIf([](const auto& Instance) { return Instance.IsPromiscuous(); }) != nullptr);
}

Result<Owned<IP4_RECEIVE_WRAP>> Ip4Service::TakeReceiveWrap() {
  {
    // Held for the list alone; a new wrap is made after the level has dropped again.
    RaisedTpl Recycling{TPL_NOTIFY};
    if (IP4_RECEIVE_WRAP* Spare = SpareWraps.Last()) {
      --SpareWrapCount;
      return SpareWraps.Remove(*Spare);
    }
  }
  auto Wrap = TRY(Make<IP4_RECEIVE_WRAP>());
  Wrap->Service = this;
  // The event carries the wrap's address, so the wrap has to stay where it is for as long as the
  // event exists.
  Wrap->Recycled = TRY(Event::Create<&IP4_RECEIVE_WRAP::Recycle>(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Wrap.Get()));
  return Wrap;
}

void Ip4Service::KeepUntilRecycled(Owned<IP4_RECEIVE_WRAP> Delivered) {
  RaisedTpl Recycling{TPL_NOTIFY};
  // Set at TPL_NOTIFY together with the append, so that Recycle never finds a lent wrap that is
  // not in DeliveredPackets.
  Delivered->IsLent = true;
  DeliveredPackets.Append(std::move(Delivered));
}

// The datagram's buffer goes back to whoever lent it at once; the wrap waits for the next datagram.
void Ip4Service::Recycle(IP4_RECEIVE_WRAP& Returned) {
  // A user may signal the event more than once. Only the first signal after a delivery counts; a
  // later one would remove the wrap from a list that it has left.
  if (!std::exchange(Returned.IsLent, false)) return;
  auto Wrap = DeliveredPackets.Remove(Returned);
  Wrap->Data = {};
  Wrap->RxData = {};
  if (SpareWrapCount == MaxSpareWraps) return;
  ++SpareWrapCount;
  SpareWraps.Append(std::move(Wrap));
}

void IP4_RECEIVE_WRAP::Recycle() { Service->Recycle(*this); }

void Ip4Service::ServeCompletions() {
  Link.FinishSentFrames();
  // The search starts afresh after each interface and ends when none has a resolved queue, so
  // SendResolvedQueues has to leave its interface without one.
  while (auto* Interface = Interfaces.FindIf([](const auto& Candidate) { return Candidate.HasResolvedQueue(); }))
    Interface->SendResolvedQueues();
  if (auto Frame = Link.TakeFrame()) {
    Ignore(AcceptFrame(*this, std::move(*Frame)));
    // Asked for whatever became of the frame, since a bad one must not stop reception.
    Ignore(Link.StartInterfaceReceive());
  }
}

void Ip4Service::Tick() {
  DriverSection Section;
  Reassembly.Age();
  for (Ip4Instance& Instance : Children) {
    Ignore(Instance.DeliverPacketToInstance());
    Instance.AgeReceivedPackets();
    Instance.AgeTransmitTokens();
  }
  // From the start each time: cancelling may run a user's deferred call, which may destroy an instance.
  while (auto* Late = Children.FindIf([](const auto& Instance) { return Instance.FindExpiredDatagram(); }))
    Late->FindExpiredDatagram()->CancelQueuedFrames(EFI_ABORTED);
  Groups.Tick();
}

void Ip4Service::CheckMedia() {
  DriverSection Section;
  Ignore(Link.StartInterfaceReceive());  // in case an error, or a want of memory, has stopped it
  if (!Link.RefreshMode()) return;
  // MediaPresent starts as true, so a cable that is in from the beginning renews nothing. Present,
  // absent, present renews at the third check. If the mode cannot be read, the last known state
  // stays.
  bool WasPresent = std::exchange(MediaPresent, Link.Mode().MediaPresent);
  if (MediaPresent && !WasPresent) Config.RenewAfterMediaChange();
}
