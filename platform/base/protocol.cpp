#include "platform/base/protocol.h"

namespace {

Result<Vector<EFI_HANDLE>> FindHandles(EFI_LOCATE_SEARCH_TYPE Search, const EFI_GUID* Protocol) {
  size_t Count = 0;
  EFI_HANDLE* Handles = nullptr;
  EFI_STATUS Status = BootServices->LocateHandleBuffer(Search, Protocol, nullptr, &Count, &Handles);
  if (Status == EFI_NOT_FOUND) return Vector<EFI_HANDLE>{};
  TRY(Status);
  return Vector<EFI_HANDLE>::Adopt(Handles, Count);
}

}  // namespace

Result<void*> LocateProtocol(const EFI_GUID& Protocol) {
  void* Interface = nullptr;
  TRY(BootServices->LocateProtocol(&Protocol, nullptr, &Interface));
  return Interface;
}

Result<void*> HandleProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  void* Interface = nullptr;
  TRY(BootServices->HandleProtocol(Handle, &Protocol, &Interface));
  return Interface;
}

Result<Vector<EFI_HANDLE>> HandlesWith(const EFI_GUID& Protocol) { return FindHandles(ByProtocol, &Protocol); }
Result<Vector<EFI_HANDLE>> ListAllHandles() { return FindHandles(AllHandles, nullptr); }

Result<Vector<EFI_GUID*>> ProtocolsOn(EFI_HANDLE Handle) {
  size_t Count = 0;
  EFI_GUID** Protocols = nullptr;
  TRY(BootServices->ProtocolsPerHandle(Handle, &Protocols, &Count));
  return Vector<EFI_GUID*>::Adopt(Protocols, Count);
}

Result<Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>> OpenersOf(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  size_t Count = 0;
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* Entries = nullptr;
  TRY(BootServices->OpenProtocolInformation(Handle, &Protocol, &Entries, &Count));
  return Vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>::Adopt(Entries, Count);
}

InstalledProtocol& InstalledProtocol::operator=(InstalledProtocol&& Other) {
  Ignore(Uninstall());
  Entry = std::exchange(Other.Entry, {});
  return *this;
}

Result<InstalledProtocol> InstalledProtocol::Install(EFI_HANDLE Handle, const EFI_GUID& Protocol,
                                                     const void* Interface) {
  auto* Published = const_cast<void*>(Interface);
  TRY(BootServices->InstallProtocolInterface(&Handle, &Protocol, EFI_NATIVE_INTERFACE, Published));
  InstalledProtocol Installed;
  Installed.Entry = {Handle, &Protocol, Published};
  return Installed;
}

Result<> InstalledProtocol::Uninstall() {
  // Uninstalling stops the drivers above, and one of them may come back here.
  ENTRY Old = std::exchange(Entry, {});
  if (!Old.Handle) return {};
  EFI_STATUS Status = BootServices->UninstallProtocolInterface(Old.Handle, Old.Protocol, Old.Interface);
  if (Failed(Status)) Entry = Old;
  return Status;
}
