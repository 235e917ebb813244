// The driver model: ConnectController and DisconnectController (UEFI 2.10, 7.3.12 and 7.3.13). A driver is known by
// the handle of its binding, and looked up anew for each call, as an earlier call may have unloaded it.
#include <algorithm>
#include <map>

#include "firmware/host/core/handles.h"
#include "platform/uefi/driver_model.h"

namespace Host {
namespace {

using HandleList = std::vector<EFI_HANDLE>;

template <class T>
T* ProtocolOn(EFI_HANDLE Handle) {
  INTERFACE* Interface = FindInterface(Handle, T::Guid);
  return Interface ? static_cast<T*>(Interface->Pointer) : nullptr;
}

EFI_DRIVER_BINDING_PROTOCOL* BindingOf(EFI_HANDLE Driver) { return ProtocolOn<EFI_DRIVER_BINDING_PROTOCOL>(Driver); }

bool Contains(const HandleList& Handles, EFI_HANDLE Handle) {
  return std::ranges::find(Handles, Handle) != Handles.end();
}

void AddOnce(HandleList& Handles, EFI_HANDLE Handle) {
  if (!Contains(Handles, Handle)) Handles.push_back(Handle);
}

// One field of the openings on a controller that have an attribute; of all agents, or of one.
HandleList CollectFromOpenings(EFI_HANDLE Controller, uint32_t Attribute, EFI_HANDLE Agent,
                               EFI_HANDLE OPENING::* Field) {
  HandleList Found;
  if (HANDLE* Handle = FindHandle(Controller))
    for (auto& Interface : Handle->Interfaces)
      for (OPENING& Opening : Interface->Openings)
        if ((Opening.Attributes & Attribute) && (!Agent || Opening.AgentHandle == Agent))
          AddOnce(Found, Opening.*Field);
  return Found;
}

HandleList DriversOf(EFI_HANDLE Controller, EFI_HANDLE Only) {
  return CollectFromOpenings(Controller, EFI_OPEN_PROTOCOL_BY_DRIVER, Only, &OPENING::AgentHandle);
}

HandleList ChildrenOf(EFI_HANDLE Controller, EFI_HANDLE Driver) {
  return CollectFromOpenings(Controller, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER, Driver, &OPENING::ControllerHandle);
}

// The holders of a protocol, the highest version first; equals stay in the order of their arrival.
template <class T>
HandleList ByVersion(auto VersionOf) {
  std::multimap<uint32_t, EFI_HANDLE, std::greater<>> Ordered;
  for (EFI_HANDLE Holder : FindHandlesWith(T::Guid))
    if (T* Protocol = ProtocolOn<T>(Holder)) Ordered.emplace(VersionOf(Protocol), Holder);
  HandleList Holders;
  for (auto [Version, Holder] : Ordered) Holders.push_back(Holder);
  return Holders;
}

// All drivers, by the five rules of precedence.
HandleList RankDrivers(EFI_HANDLE Controller, const EFI_HANDLE* Preferred) {
  const HandleList All = ByVersion<EFI_DRIVER_BINDING_PROTOCOL>([](auto* Binding) { return Binding->Version; });
  HandleList Ranked;
  auto AddDriversOfImage = [&](EFI_HANDLE Image) {
    for (EFI_HANDLE Driver : All)
      if (auto* Binding = BindingOf(Driver); Binding && (Driver == Image || Binding->ImageHandle == Image))
        AddOnce(Ranked, Driver);
  };

  for (; Preferred && *Preferred; ++Preferred) AddDriversOfImage(*Preferred);

  if (auto Holders = FindHandlesWith(EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL::Guid); !Holders.empty()) {
    auto* Platform = ProtocolOn<EFI_PLATFORM_DRIVER_OVERRIDE_PROTOCOL>(Holders.front());
    for (EFI_HANDLE Image = nullptr; !Failed(Platform->GetDriver(Platform, Controller, &Image));)
      AddDriversOfImage(Image);
  }

  auto FamilyVersion = [](auto* Family) { return Family->GetVersion(Family); };
  for (EFI_HANDLE Driver : ByVersion<EFI_DRIVER_FAMILY_OVERRIDE_PROTOCOL>(FamilyVersion)) AddOnce(Ranked, Driver);

  if (auto* Bus = ProtocolOn<EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL>(Controller))
    for (EFI_HANDLE Image = nullptr; !Failed(Bus->GetDriver(Bus, &Image));) AddDriversOfImage(Image);

  for (EFI_HANDLE Driver : All) AddOnce(Ranked, Driver);
  return Ranked;
}

// Calls a member of a driver's binding.
bool Succeeds(EFI_HANDLE Driver, auto Member, auto... Arguments) {
  EFI_DRIVER_BINDING_PROTOCOL* Binding = BindingOf(Driver);
  if (!Binding || IsStopped()) return false;
  const EFI_TPL Tpl = CurrentTpl();
  EFI_STATUS Status = (Binding->*Member)(Binding, Arguments...);
  RequireSameTpl(Tpl, "a driver's Supported, Start or Stop");
  return !Failed(Status);
}

// Each driver is started at most once. After each, those that declined are asked again, as it may have brought what
// they need.
bool StartDrivers(EFI_HANDLE Controller, HandleList Candidates, const EFI_DEVICE_PATH_PROTOCOL* Rest) {
  auto Supports = [=](EFI_HANDLE Driver) {
    return Succeeds(Driver, &EFI_DRIVER_BINDING_PROTOCOL::Supported, Controller, Rest);
  };
  bool AnyStarted = false;
  for (;;) {
    auto Next = std::ranges::find_if(Candidates, Supports);
    if (Next == Candidates.end()) return AnyStarted;
    AnyStarted |= Succeeds(*Next, &EFI_DRIVER_BINDING_PROTOCOL::Start, Controller, Rest);
    Candidates.erase(Next);
  }
}

EFI_STATUS ConnectController(EFI_HANDLE Controller, const EFI_HANDLE* Preferred, const EFI_DEVICE_PATH_PROTOCOL* Rest,
                             bool Recursive) {
  RequireTpl(TPL_NOTIFY, "ConnectController");
  if (!FindHandle(Controller)) return EFI_INVALID_PARAMETER;
  bool AnyStarted = StartDrivers(Controller, RankDrivers(Controller, Preferred), Rest);
  if (Recursive)
    for (EFI_HANDLE Child : ChildrenOf(Controller, nullptr)) ConnectController(Child, nullptr, nullptr, true);
  return AnyStarted || (Rest && Rest->Type == END_DEVICE_PATH_TYPE) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The children go first, or the one that is named; the driver itself when none is left.
EFI_STATUS StopDriver(EFI_HANDLE Controller, EFI_HANDLE Driver, EFI_HANDLE Child) {
  if (DriversOf(Controller, Driver).empty()) return EFI_SUCCESS;  // it went with an earlier one
  if (!BindingOf(Driver)) return EFI_INVALID_PARAMETER;
  HandleList Children = ChildrenOf(Controller, Driver);
  if (Child && !Contains(Children, Child)) return EFI_SUCCESS;
  const bool OthersStay = Child && Children.size() > 1;
  if (Child) Children = {Child};

  auto Stop = [=](size_t Count, const EFI_HANDLE* Handles) {
    return Succeeds(Driver, &EFI_DRIVER_BINDING_PROTOCOL::Stop, Controller, Count, Handles);
  };
  if (!Children.empty() && !Stop(Children.size(), Children.data())) return EFI_DEVICE_ERROR;
  if (OthersStay || DriversOf(Controller, Driver).empty()) return EFI_SUCCESS;
  return Stop(0, nullptr) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS DisconnectController(EFI_HANDLE Controller, EFI_HANDLE Driver, EFI_HANDLE Child) {
  RequireTpl(TPL_NOTIFY, "DisconnectController");
  if (!FindHandle(Controller) || (Driver && !FindHandle(Driver)) || (Child && !FindHandle(Child)))
    return EFI_INVALID_PARAMETER;
  EFI_STATUS Outcome = EFI_SUCCESS;
  for (EFI_HANDLE Manager : DriversOf(Controller, Driver))
    if (EFI_STATUS Status = StopDriver(Controller, Manager, Child); Failed(Status)) Outcome = Status;
  return Outcome;
}

}  // namespace

void OfferDriverModel(EFI_BOOT_SERVICES& Services) {
  Services.ConnectController = ConnectController;
  Services.DisconnectController = DisconnectController;
}

}  // namespace Host
