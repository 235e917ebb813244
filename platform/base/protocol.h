// Finding, opening, installing and implementing protocols. A protocol's type names its GUID.
#pragma once

#include "platform/base/firmware.h"
#include "platform/base/vector.h"

Result<void*> LocateProtocol(const EFI_GUID& Protocol);
Result<void*> HandleProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol);

template <class T>
Result<T*> LocateProtocol() {
  return static_cast<T*>(TRY(LocateProtocol(T::Guid)));
}

template <class T>
Result<T*> HandleProtocol(EFI_HANDLE Handle) {
  return static_cast<T*>(TRY(HandleProtocol(Handle, T::Guid)));
}

inline bool HasProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  return HandleProtocol(Handle, Protocol).has_value();
}

// Where there are none the list is empty, which is no error.
Result<Vector<EFI_HANDLE>> HandlesWith(const EFI_GUID& Protocol);
Result<Vector<EFI_HANDLE>> ListAllHandles();
Result<Vector<EFI_GUID*>> ProtocolsOn(EFI_HANDLE Handle);
Result<Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>> OpenersOf(EFI_HANDLE Handle, const EFI_GUID& Protocol);

// A protocol that an agent has open on a handle; closes it.
template <class T>
class OpenedProtocol {
 public:
  constexpr OpenedProtocol() = default;
  OpenedProtocol(OpenedProtocol&& Other) : Use(std::exchange(Other.Use, {})) {}
  ~OpenedProtocol() { Close(); }

  OpenedProtocol& operator=(OpenedProtocol&& Other) {
    Close();
    Use = std::exchange(Other.Use, {});
    return *this;
  }

  static Result<OpenedProtocol> Open(EFI_HANDLE Handle, EFI_HANDLE Controller, uint32_t Attributes,
                                     EFI_HANDLE Agent = ThisImage) {
    void* Interface = nullptr;
    TRY(BootServices->OpenProtocol(Handle, &T::Guid, &Interface, Agent, Controller, Attributes));
    OpenedProtocol Opened;
    Opened.Use = {static_cast<T*>(Interface), Handle, Agent, Controller};
    return Opened;
  }

  void Close() {
    if (USE Old = std::exchange(Use, {}); Old.Handle)
      BootServices->CloseProtocol(Old.Handle, &T::Guid, Old.Agent, Old.Controller);
  }

  T* Get() const { return Use.Interface; }
  T* operator->() const { return Use.Interface; }
  explicit operator bool() const { return Use.Handle != nullptr; }
  EFI_HANDLE Handle() const { return Use.Handle; }

 private:
  struct USE {
    T* Interface;
    EFI_HANDLE Handle;
    EFI_HANDLE Agent;
    EFI_HANDLE Controller;
  } Use{};
};

// A protocol that we installed; uninstalls it. Where another driver may refuse to let go, call Uninstall and look.
class InstalledProtocol {
 public:
  constexpr InstalledProtocol() = default;
  InstalledProtocol(InstalledProtocol&& Other) : Entry(std::exchange(Other.Entry, {})) {}
  ~InstalledProtocol() { Ignore(Uninstall()); }
  InstalledProtocol& operator=(InstalledProtocol&& Other);

  // A null handle makes a new one. The GUID must outlive the installation.
  static Result<InstalledProtocol> Install(EFI_HANDLE Handle, const EFI_GUID& Protocol, const void* Interface);

  // T is named by the caller, so that an object which implements it is turned into the right base.
  template <class T>
  static Result<InstalledProtocol> Install(EFI_HANDLE Handle, const std::type_identity_t<T>* Interface) {
    return Install(Handle, T::Guid, Interface);
  }

  Result<> Uninstall();

  // Leaves the protocol where it is, for good.
  void Keep() { Entry = {}; }

  EFI_HANDLE Handle() const { return Entry.Handle; }
  explicit operator bool() const { return Entry.Handle != nullptr; }

 private:
  struct ENTRY {
    EFI_HANDLE Handle;
    const EFI_GUID* Protocol;
    void* Interface;
  } Entry{};
};

namespace Detail {
template <auto Member>
struct THUNK;

template <class Class, class Function, Function Class::* Member>
struct THUNK<Member> {
  template <class Returned, class Protocol, class... Parameters>
  using Slot = Returned (*)(Protocol*, Parameters...);

  template <class Returned, class Protocol, class... Parameters>
  constexpr operator Slot<Returned, Protocol, Parameters...>() const {
    return [](Protocol* This, Parameters... Values) -> Returned {
      auto* Object = const_cast<Class*>(static_cast<const Class*>(This));
      if constexpr (std::is_same_v<Returned, EFI_STATUS>) {
        return Object ? StatusOf((Object->*Member)(Values...)) : EFI_INVALID_PARAMETER;
      } else {
        return (Object->*Member)(Values...);
      }
    };
  }
};
}  // namespace Detail

// Fills a protocol's slot with a member function of the class that derives from the protocol:
//
//   class RamDisk : public EFI_BLOCK_IO_PROTOCOL {
//     RamDisk() : EFI_BLOCK_IO_PROTOCOL{.Reset = Thunk<&RamDisk::Reset>, ...} {}
//     Result<> Reset(bool ExtendedVerification);
//
// A null This is answered with EFI_INVALID_PARAMETER.
template <auto Member>
inline constexpr Detail::THUNK<Member> Thunk;

// Fills a slot that has nothing to do but answer: `.Flush = Always<EFI_SUCCESS>`.
template <EFI_STATUS Status>
inline constexpr auto Always = [](auto...) { return Status; };
