// The services that search the handle database.
#include <algorithm>

#include "firmware/host/core/handles.h"

namespace Host {
namespace {

const List<INTERFACE, PROTOCOL>* InterfacesOf(const EFI_GUID& Protocol) {
  auto Found = Database->Protocols.find(Protocol);
  return Found == Database->Protocols.end() ? nullptr : &Found->second.Interfaces;
}

// The next interface that a registration has not been given. Taking it moves the registration on.
INTERFACE* NextArrival(void* Key, bool Take) {
  auto Found =
      std::ranges::find(Database->Registrations, Key, [](auto& Registration) -> void* { return Registration.get(); });
  if (Found == Database->Registrations.end()) return nullptr;
  REGISTRATION& Registration = **Found;
  auto* Next = Registration.Protocol.Interfaces.FindIf(
      [&](auto& Interface) { return Interface.Arrival > Registration.LastArrival; });
  if (Next && Take) Registration.LastArrival = Next->Arrival;
  return Next;
}

// Never an empty list. It does not move a registration on.
Result<std::vector<EFI_HANDLE>> Search(EFI_LOCATE_SEARCH_TYPE Type, const EFI_GUID* Protocol, void* Key) {
  RequireTpl(TPL_NOTIFY, "LocateHandle");
  std::vector<EFI_HANDLE> Found;
  if (Type == AllHandles) {
    for (HANDLE& Handle : Database->HandlesInOrder) Found.push_back(Handle.Key());
  } else if (Type == ByProtocol && Protocol) {
    Found = FindHandlesWith(*Protocol);
  } else if (Type == ByRegisterNotify && Key) {
    if (INTERFACE* Next = NextArrival(Key, false)) Found.push_back(Next->Handle);
  } else {
    return EFI_INVALID_PARAMETER;
  }
  if (Found.empty()) return EFI_NOT_FOUND;
  return Found;
}

EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE Type, const EFI_GUID* Protocol, void* Key, size_t* Size,
                        EFI_HANDLE* Buffer) {
  auto Found = TRY(Search(Type, Protocol, Key));
  if (!Size) return EFI_INVALID_PARAMETER;
  TRY(CopyToCaller(BytesOf(Found), Size, Buffer));
  if (Type == ByRegisterNotify) NextArrival(Key, true);
  return EFI_SUCCESS;
}

EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE Type, const EFI_GUID* Protocol, void* Key, size_t* Count,
                              EFI_HANDLE** Buffer) {
  if (!Count || !Buffer) return EFI_INVALID_PARAMETER;
  *Count = 0;
  *Buffer = nullptr;
  auto Found = TRY(Search(Type, Protocol, Key));
  TRY(HandOver(__builtin_return_address(0), Found, Buffer, Count));
  if (Type == ByRegisterNotify) NextArrival(Key, true);
  return EFI_SUCCESS;
}

EFI_STATUS LocateProtocol(const EFI_GUID* Protocol, void* Registration, void** Pointer) {
  RequireTpl(TPL_NOTIFY, "LocateProtocol");
  if (!Protocol || !Pointer) return EFI_INVALID_PARAMETER;
  auto* Interfaces = InterfacesOf(*Protocol);
  INTERFACE* Found = Registration ? NextArrival(Registration, true) : Interfaces ? Interfaces->First() : nullptr;
  *Pointer = Found ? Found->Pointer : nullptr;
  return Found ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS LocateDevicePath(const EFI_GUID* Protocol, const EFI_DEVICE_PATH_PROTOCOL** Path, EFI_HANDLE* Device) {
  RequireTpl(TPL_NOTIFY, "LocateDevicePath");
  if (!Protocol || !Path) return EFI_INVALID_PARAMETER;
  DevicePathView Wanted = TRY(DevicePathView::From(*Path));
  EFI_HANDLE Best = nullptr;
  size_t Matched = 0;
  for (EFI_HANDLE Handle : FindHandlesWith(*Protocol)) {
    INTERFACE* Interface = FindInterface(Handle, EFI_DEVICE_PATH_PROTOCOL::Guid);
    auto Own = DevicePathView::From(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Interface ? Interface->Pointer : nullptr));
    if (!Own || !Wanted.StartsWith(*Own) || (Best && Own->WithoutEnd().size() <= Matched)) continue;
    Best = Handle;
    Matched = Own->WithoutEnd().size();
  }
  if (!Best) return EFI_NOT_FOUND;
  if (!Device) return EFI_INVALID_PARAMETER;
  *Device = Best;
  *Path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Wanted.Whole().data() + Matched);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolsPerHandle(EFI_HANDLE Handle, EFI_GUID*** Buffer, size_t* Count) {
  RequireTpl(TPL_NOTIFY, "ProtocolsPerHandle");
  HANDLE* Record = FindHandle(Handle);
  if (!Record || !Buffer || !Count) return EFI_INVALID_PARAMETER;
  std::vector<EFI_GUID*> Guids;
  Guids.reserve(Record->Interfaces.size());
  for (auto& Interface : Record->Interfaces) Guids.push_back(&Interface->Protocol.Guid);
  return HandOver(__builtin_return_address(0), Guids, Buffer, Count);
}

}  // namespace

void OfferLocating(EFI_BOOT_SERVICES& Services) {
  Services.LocateHandle = LocateHandle;
  Services.LocateHandleBuffer = LocateHandleBuffer;
  Services.LocateProtocol = LocateProtocol;
  Services.LocateDevicePath = LocateDevicePath;
  Services.ProtocolsPerHandle = ProtocolsPerHandle;
}

std::vector<EFI_HANDLE> FindHandlesWith(const EFI_GUID& Protocol) {
  std::vector<EFI_HANDLE> Found;
  if (auto* Interfaces = InterfacesOf(Protocol))
    for (INTERFACE& Interface : *Interfaces) Found.push_back(Interface.Handle);
  return Found;
}

}  // namespace Host
