// The handle database (UEFI 2.10, 7.3), as its four files share it. Whatever calls into a driver or a notification may
// change all of it, so no pointer into it is kept across such a call.
#pragma once

#include <unordered_map>

#include "firmware/host/core/core.h"

namespace Host {

struct HANDLE;
struct PROTOCOL;

// The attributes of an opening that stand in the way of an uninstall, and that the agent must close itself.
inline constexpr uint32_t BindingAttributes =
    EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;

struct OPENING : EFI_OPEN_PROTOCOL_INFORMATION_ENTRY {
  std::unique_ptr<Holding> Held;  // for a binding one
};

// One protocol on one handle.
struct INTERFACE final : Holding, ListNode<PROTOCOL> {
  INTERFACE(const void* Caller, EFI_HANDLE Handle, PROTOCOL& Protocol, void* Pointer)
      : Holding(Caller), Handle(Handle), Protocol(Protocol), Pointer(Pointer) {}
  std::string Describe() const override;

  const EFI_HANDLE Handle;
  PROTOCOL& Protocol;
  void* Pointer;
  uint64_t Arrival = 0;  // counts installs and reinstalls of the protocol
  std::vector<OPENING> Openings;
};

struct PROTOCOL {
  EFI_GUID Guid;
  List<INTERFACE, PROTOCOL> Interfaces;  // in the order of arrival
  uint64_t Arrivals = 0;
};

// It lives as long as it has a protocol.
struct HANDLE : ListNode<> {
  EFI_HANDLE Key() { return reinterpret_cast<EFI_HANDLE>(this); }

  std::vector<std::unique_ptr<INTERFACE>> Interfaces;
};

struct REGISTRATION {
  PROTOCOL& Protocol;
  EFI_EVENT Event;
  uint64_t LastArrival = 0;  // of the interface that it was last given
};

struct DATABASE {
  std::unordered_map<EFI_GUID, PROTOCOL, GUID_HASH> Protocols;
  std::unordered_map<EFI_HANDLE, std::unique_ptr<HANDLE>> Handles;
  List<HANDLE> HandlesInOrder;
  std::vector<std::unique_ptr<REGISTRATION>> Registrations;
  std::vector<std::unique_ptr<Holding>> NeverClosed;  // the openings that the machine closed for unloaded images
};
extern constinit DATABASE* Database;

// handles.cpp

void StartHandles(EFI_BOOT_SERVICES& Services);

// Null where there is none.
HANDLE* FindHandle(EFI_HANDLE Handle);
INTERFACE* FindInterface(EFI_HANDLE Handle, const EFI_GUID& Protocol);

std::string GuidText(const EFI_GUID& Guid);
void CancelRegistrations(EFI_EVENT Event);

// locating.cpp

void OfferLocating(EFI_BOOT_SERVICES& Services);
std::vector<EFI_HANDLE> FindHandlesWith(const EFI_GUID& Protocol);

// opening.cpp

void OfferOpening(EFI_BOOT_SERVICES& Services);

// Disconnects the driver that has this protocol open, if there is one; false if it stays.
bool EvictDriver(EFI_HANDLE Handle, const EFI_GUID& Protocol);

// Closes what an image has open, as it is unloaded.
void CloseOpeningsOf(EFI_HANDLE Agent);

// Drops the openings that name a handle which is gone, where nobody is bound to close them.
void ForgetOpeningsFor(EFI_HANDLE Gone);

// drivers.cpp

void OfferDriverModel(EFI_BOOT_SERVICES& Services);

}  // namespace Host
