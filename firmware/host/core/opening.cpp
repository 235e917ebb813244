// Opening and closing protocols, and the record of who has which open (UEFI 2.10, 7.3.9 to 7.3.11).
#include <algorithm>

#include "firmware/host/core/handles.h"

namespace Host {
namespace {

constexpr uint32_t ByDriver = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr uint32_t Exclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;

struct HELD_OPEN final : Holding {
  HELD_OPEN(const void* Caller, const EFI_GUID& Protocol) : Holding(Caller), Protocol(Protocol) {}
  std::string Describe() const override { return "protocol " + GuidText(Protocol) + " open"; }

  EFI_GUID Protocol;
};

using Request = EFI_OPEN_PROTOCOL_INFORMATION_ENTRY;

bool HasValidHandles(EFI_HANDLE Handle, const Request& Asked) {
  switch (Asked.Attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL: return true;
    case Exclusive: return FindHandle(Asked.AgentHandle);
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (Handle == Asked.ControllerHandle) return false;
      [[fallthrough]];
    case ByDriver:
    case ByDriver | Exclusive: return FindHandle(Asked.AgentHandle) && FindHandle(Asked.ControllerHandle);
    default: return false;
  }
}

OPENING* FindOpening(INTERFACE& Interface, uint32_t AnyOfAttributes) {
  auto Found =
      std::ranges::find_if(Interface.Openings, [=](auto& Opening) { return Opening.Attributes & AnyOfAttributes; });
  return Found == Interface.Openings.end() ? nullptr : &*Found;
}

// Whether a driver or an exclusive user may have the interface. For the latter, drivers are disconnected.
EFI_STATUS Claim(INTERFACE& Interface, const Request& Asked) {
  OPENING* Holder = FindOpening(Interface, ByDriver | Exclusive);
  if (!Holder) return EFI_SUCCESS;
  if ((Asked.Attributes & ByDriver) && Holder->Attributes == Asked.Attributes &&
      Holder->AgentHandle == Asked.AgentHandle)
    return EFI_ALREADY_STARTED;
  if (!(Asked.Attributes & Exclusive) || (Holder->Attributes & Exclusive)) return EFI_ACCESS_DENIED;
  return EvictDriver(Interface.Handle, Interface.Protocol.Guid) ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

void Record(const void* Caller, INTERFACE& Interface, const Request& Asked) {
  if (!Asked.AgentHandle) return;
  for (OPENING& Opening : Interface.Openings) {
    if (Opening.AgentHandle == Asked.AgentHandle && Opening.ControllerHandle == Asked.ControllerHandle &&
        Opening.Attributes == Asked.Attributes) {
      ++Opening.OpenCount;
      return;
    }
  }
  const bool Binds = Asked.Attributes & BindingAttributes;
  Interface.Openings.push_back({Asked, Binds ? std::make_unique<HELD_OPEN>(Caller, Interface.Protocol.Guid) : nullptr});
}

EFI_STATUS OpenProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Pointer, EFI_HANDLE Agent,
                        EFI_HANDLE Controller, uint32_t Attributes) {
  RequireTpl(TPL_NOTIFY, "OpenProtocol");
  const Request Asked{Agent, Controller, Attributes, 1};
  void* Unwanted = nullptr;
  if (Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) Pointer = &Unwanted;
  if (!Protocol || !Pointer || !HasValidHandles(Handle, Asked)) return EFI_INVALID_PARAMETER;

  INTERFACE* Interface = FindInterface(Handle, *Protocol);
  if (Interface && (Attributes & (ByDriver | Exclusive))) {
    EFI_STATUS Status = Claim(*Interface, Asked);
    if (Status == EFI_ALREADY_STARTED) *Pointer = Interface->Pointer;
    TRY(Status);
    Interface = FindInterface(Handle, *Protocol);
  }
  if (!Interface) {
    if (!FindHandle(Handle)) return EFI_INVALID_PARAMETER;
    *Pointer = nullptr;
    return EFI_UNSUPPORTED;
  }
  Record(__builtin_return_address(0), *Interface, Asked);
  *Pointer = Interface->Pointer;
  return EFI_SUCCESS;
}

EFI_STATUS HandleProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Pointer) {
  return OpenProtocol(Handle, Protocol, Pointer, ThisImage, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

EFI_STATUS CloseProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, EFI_HANDLE Agent, EFI_HANDLE Controller) {
  RequireTpl(TPL_NOTIFY, "CloseProtocol");
  if (!FindHandle(Handle) || !Protocol || !FindHandle(Agent) || (Controller && !FindHandle(Controller)))
    return EFI_INVALID_PARAMETER;
  INTERFACE* Interface = FindInterface(Handle, *Protocol);
  auto IsMeant = [=](auto& Opening) { return Opening.AgentHandle == Agent && Opening.ControllerHandle == Controller; };
  return Interface && std::erase_if(Interface->Openings, IsMeant) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS OpenProtocolInformation(EFI_HANDLE Handle, const EFI_GUID* Protocol, Request** Buffer, size_t* Count) {
  RequireTpl(TPL_NOTIFY, "OpenProtocolInformation");
  if (!Protocol || !Buffer || !Count) return EFI_INVALID_PARAMETER;
  INTERFACE* Interface = FindInterface(Handle, *Protocol);
  if (!Interface) return EFI_NOT_FOUND;
  std::vector<Request> Entries(Interface->Openings.begin(), Interface->Openings.end());
  return HandOver(__builtin_return_address(0), Entries, Buffer, Count);
}

void ForEachInterface(auto Visit) {
  for (HANDLE& Handle : Database->HandlesInOrder)
    for (auto& Interface : Handle.Interfaces) Visit(*Interface);
}

}  // namespace

void OfferOpening(EFI_BOOT_SERVICES& Services) {
  Services.HandleProtocol = HandleProtocol;
  Services.OpenProtocol = OpenProtocol;
  Services.CloseProtocol = CloseProtocol;
  Services.OpenProtocolInformation = OpenProtocolInformation;
}

bool EvictDriver(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  auto FindDriver = [&]() -> EFI_HANDLE {
    INTERFACE* Interface = FindInterface(Handle, Protocol);
    OPENING* Opening = Interface ? FindOpening(*Interface, ByDriver) : nullptr;
    return Opening ? Opening->AgentHandle : nullptr;
  };
  if (EFI_HANDLE Driver = FindDriver()) BootServices->DisconnectController(Handle, Driver, nullptr);
  return !FindDriver();
}

void CloseOpeningsOf(EFI_HANDLE Agent) {
  ForEachInterface([Agent](INTERFACE& Interface) {
    for (OPENING& Opening : Interface.Openings)
      if (Opening.AgentHandle == Agent && Opening.Held) Database->NeverClosed.push_back(std::move(Opening.Held));
    std::erase_if(Interface.Openings, [Agent](auto& Opening) { return Opening.AgentHandle == Agent; });
  });
}

void ForgetOpeningsFor(EFI_HANDLE Gone) {
  ForEachInterface([Gone](INTERFACE& Interface) {
    std::erase_if(Interface.Openings, [Gone](auto& Opening) {
      return !Opening.Held && (Opening.AgentHandle == Gone || Opening.ControllerHandle == Gone);
    });
  });
}

}  // namespace Host
