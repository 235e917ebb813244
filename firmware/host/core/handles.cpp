// Installing, reinstalling and uninstalling protocols, and telling those who asked to hear of it.
#include "firmware/host/core/handles.h"

#include <stdarg.h>

#include <algorithm>

#include "firmware/host/text.h"
#include "platform/base/event.h"
#include "platform/base/format.h"

namespace Host {

constinit DATABASE* Database;

namespace {

struct PROTOCOL_PAIR {
  const EFI_GUID* Protocol;
  void* Pointer;
};

PROTOCOL& ProtocolRecord(const EFI_GUID& Guid) {
  PROTOCOL& Protocol = Database->Protocols[Guid];
  Protocol.Guid = Guid;
  return Protocol;
}

HANDLE& CreateHandle() {
  auto Created = std::make_unique<HANDLE>();
  HANDLE& Handle = *Created;
  Database->HandlesInOrder.Append(Handle);
  Database->Handles.emplace(Handle.Key(), std::move(Created));
  return Handle;
}

void Announce(INTERFACE& Interface) {
  PROTOCOL& Protocol = Interface.Protocol;
  Interface.Arrival = ++Protocol.Arrivals;
  Protocol.Interfaces.Append(Interface);
  std::vector<EFI_EVENT> Listeners;
  for (auto& Registration : Database->Registrations)
    if (&Registration->Protocol == &Protocol) Listeners.push_back(Registration->Event);
  for (EFI_EVENT Listener : Listeners)
    if (IsOpenEvent(Listener)) BootServices->SignalEvent(Listener);
}

// To a null handle, a new one is given.
INTERFACE& Attach(const void* Caller, EFI_HANDLE& Key, PROTOCOL_PAIR Pair) {
  HANDLE& Handle = Key ? *FindHandle(Key) : CreateHandle();
  Key = Handle.Key();
  return *Handle.Interfaces.emplace_back(new INTERFACE{Caller, Key, ProtocolRecord(*Pair.Protocol), Pair.Pointer});
}

void Detach(const INTERFACE& Interface) {
  const EFI_HANDLE Key = Interface.Handle;
  auto& Interfaces = FindHandle(Key)->Interfaces;
  std::erase_if(Interfaces, [&](auto& Other) { return Other.get() == &Interface; });
  if (!Interfaces.empty()) return;
  Database->Handles.erase(Key);
  ForgetOpeningsFor(Key);
}

Result<INTERFACE*> FindInstalled(EFI_HANDLE Handle, PROTOCOL_PAIR Pair) {
  if (!FindHandle(Handle) || !Pair.Protocol) return EFI_INVALID_PARAMETER;
  INTERFACE* Interface = FindInterface(Handle, *Pair.Protocol);
  if (!Interface || Interface->Pointer != Pair.Pointer) return EFI_NOT_FOUND;
  return Interface;
}

// Makes all agents let go of an interface. If one will not, the drivers that did are connected again.
Result<INTERFACE*> Vacate(EFI_HANDLE Handle, PROTOCOL_PAIR Pair) {
  INTERFACE* Interface = TRY(FindInstalled(Handle, Pair));
  if (IsStopped()) return Interface;
  EvictDriver(Handle, *Pair.Protocol);
  Interface = TRY(FindInstalled(Handle, Pair));
  if (std::ranges::none_of(Interface->Openings, [](auto& Opening) { return Opening.Attributes & BindingAttributes; }))
    return Interface;
  BootServices->ConnectController(Handle, nullptr, nullptr, true);
  return EFI_ACCESS_DENIED;
}

// All or none; the listeners hear of them when all are there.
EFI_STATUS InstallAll(const void* Caller, EFI_HANDLE* Handle, std::span<const PROTOCOL_PAIR> Pairs) {
  RequireTpl(TPL_NOTIFY, "InstallProtocolInterface");
  if (!Handle || (*Handle && !FindHandle(*Handle))) return EFI_INVALID_PARAMETER;
  for (const PROTOCOL_PAIR& Pair : Pairs) {
    auto IsSame = [&](const PROTOCOL_PAIR& Other) { return *Other.Protocol == *Pair.Protocol; };
    if (FindInterface(*Handle, *Pair.Protocol) || std::ranges::count_if(Pairs, IsSame) > 1)
      return EFI_INVALID_PARAMETER;
  }
  if (FaultStrikes(FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;
  RaisedTpl Quiet{std::max(TPL_NOTIFY, CurrentTpl())};
  for (PROTOCOL_PAIR Pair : Pairs) Announce(Attach(Caller, *Handle, Pair));
  return EFI_SUCCESS;
}

// All or none.
EFI_STATUS UninstallAll(EFI_HANDLE Handle, std::span<const PROTOCOL_PAIR> Pairs) {
  RequireTpl(TPL_NOTIFY, "UninstallProtocolInterface");
  for (PROTOCOL_PAIR Pair : Pairs) TRY(FindInstalled(Handle, Pair));
  for (PROTOCOL_PAIR Pair : Pairs) TRY(Vacate(Handle, Pair));
  for (PROTOCOL_PAIR Pair : Pairs) Detach(*TRY(FindInstalled(Handle, Pair)));
  return EFI_SUCCESS;
}

EFI_STATUS InstallProtocolInterface(EFI_HANDLE* Handle, const EFI_GUID* Protocol, EFI_INTERFACE_TYPE Type,
                                    void* Pointer) {
  if (!Protocol || Type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  const PROTOCOL_PAIR Pair{Protocol, Pointer};
  return InstallAll(__builtin_return_address(0), Handle, {&Pair, 1});
}

EFI_STATUS UninstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID* Protocol, void* Pointer) {
  const PROTOCOL_PAIR Pair{Protocol, Pointer};
  return UninstallAll(Handle, {&Pair, 1});
}

EFI_STATUS ReinstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID* Protocol, void* Old, void* New) {
  RequireTpl(TPL_NOTIFY, "ReinstallProtocolInterface");
  INTERFACE* Interface = TRY(Vacate(Handle, {Protocol, Old}));
  Interface->Pointer = New;
  Interface->Openings.clear();
  Announce(*Interface);
  BootServices->ConnectController(Handle, nullptr, nullptr, true);
  return EFI_SUCCESS;
}

std::vector<PROTOCOL_PAIR> ReadPairs(va_list Arguments) {
  std::vector<PROTOCOL_PAIR> Pairs;
  while (auto* Protocol = va_arg(Arguments, const EFI_GUID*)) Pairs.push_back({Protocol, va_arg(Arguments, void*)});
  return Pairs;
}

bool IsPathInUse(PROTOCOL_PAIR Pair) {
  if (*Pair.Protocol != EFI_DEVICE_PATH_PROTOCOL::Guid) return false;
  auto Path = DevicePathView::From(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Pair.Pointer));
  if (!Path) return false;
  auto Nearest = LocateDevice(EFI_DEVICE_PATH_PROTOCOL::Guid, *Path);
  return Nearest && Nearest->Rest.empty();
}

EFI_STATUS InstallMultipleProtocolInterfaces(EFI_HANDLE* Handle, ...) {
  va_list Arguments;
  va_start(Arguments, Handle);
  auto Pairs = ReadPairs(Arguments);
  va_end(Arguments);
  if (std::ranges::any_of(Pairs, IsPathInUse)) return EFI_ALREADY_STARTED;
  return InstallAll(__builtin_return_address(0), Handle, Pairs);
}

EFI_STATUS UninstallMultipleProtocolInterfaces(EFI_HANDLE Handle, ...) {
  va_list Arguments;
  va_start(Arguments, Handle);
  auto Pairs = ReadPairs(Arguments);
  va_end(Arguments);
  return Failed(UninstallAll(Handle, Pairs)) ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

EFI_STATUS RegisterProtocolNotify(const EFI_GUID* Protocol, EFI_EVENT Event, void** Registration) {
  RequireTpl(TPL_NOTIFY, "RegisterProtocolNotify");
  if (!Protocol || !IsOpenEvent(Event) || !Registration) return EFI_INVALID_PARAMETER;
  if (FaultStrikes(FAULT::Allocation)) return EFI_OUT_OF_RESOURCES;
  *Registration = Database->Registrations.emplace_back(new REGISTRATION{ProtocolRecord(*Protocol), Event}).get();
  return EFI_SUCCESS;
}

}  // namespace

std::string INTERFACE::Describe() const { return "protocol " + GuidText(Protocol.Guid) + " installed"; }

void StartHandles(EFI_BOOT_SERVICES& Services) {
  CreateUntilPowerOff(Database);
  Services.InstallProtocolInterface = InstallProtocolInterface;
  Services.ReinstallProtocolInterface = ReinstallProtocolInterface;
  Services.UninstallProtocolInterface = UninstallProtocolInterface;
  Services.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  Services.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfaces;
  Services.RegisterProtocolNotify = RegisterProtocolNotify;
}

HANDLE* FindHandle(EFI_HANDLE Handle) {
  return Database->Handles.contains(Handle) ? reinterpret_cast<HANDLE*>(Handle) : nullptr;
}

INTERFACE* FindInterface(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  if (HANDLE* Record = FindHandle(Handle))
    for (auto& Interface : Record->Interfaces)
      if (Interface->Protocol.Guid == Protocol) return Interface.get();
  return nullptr;
}

std::string GuidText(const EFI_GUID& Guid) {
  char16_t Buffer[40];
  return ToUtf8(FormatInto(Buffer, "%g", Guid));
}

void CancelRegistrations(EFI_EVENT Event) {
  std::erase_if(Database->Registrations, [Event](auto& Registration) { return Registration->Event == Event; });
}

}  // namespace Host
