// Ledgerly's start: finds the database's two parts, publishes them, and has the marked variables locked.
#include "pcd/protocols.h"
#include "pcd/values.h"
#include "platform/base/event.h"
#include "platform/base/firmware_volume.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/uefi/hob.h"
#include "platform/uefi/image.h"
#include "platform/uefi/variable_lock.h"

namespace {

// The data of the next HOB of the PEI part, or nothing; moves Position behind it. Nothing but its end HOB says where
// the list ends.
Result<ByteSpan> TakePeiHob(uint8_t*& Position) {
  while (Position) {
    auto Header = TRY(ReadAt<EFI_HOB_GENERIC_HEADER>(BytesAt(Position, sizeof(EFI_HOB_GENERIC_HEADER))));
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
    if (Header.HobLength < sizeof Header) return EFI_VOLUME_CORRUPTED;
    ByteSpan Hob{std::exchange(Position, Position + Header.HobLength), Header.HobLength};
    if (Header.HobType != EFI_HOB_TYPE_GUID_EXTENSION) continue;
    auto Named = ReadAt<EFI_HOB_GUID_TYPE>(Hob);
    if (!Named) return EFI_VOLUME_CORRUPTED;
    if (Named->Name == PCD_PEI_DATABASE_HOB_GUID) return Hob.subspan(sizeof *Named);
  }
  return ByteSpan{};
}

Result<DATABASE_SOURCES> FindDatabase() {
  EFI_HANDLE Volume = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage))->DeviceHandle;
  DATABASE_SOURCES Sources{TRY(ReadFirmwareSection(Volume, PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW))};
  auto* Hobs = static_cast<uint8_t*>(FindConfigurationTable(EFI_HOB_LIST_GUID));
  Sources.PeiPart = TRY(TakePeiHob(Hobs));
  if (Sources.PeiPart.data()) Sources.PeiSkuImage = TRY(TakePeiHob(Hobs));
  return Sources;
}

void LockTokenVariables(const VARIABLE_LOCK_REQUEST_PROTOCOL& Lock) {
  for (size_t LocalToken = 1; LocalToken <= Database.TokenCount(); ++LocalToken) {
    auto Variable = OrEmpty(Database.GetLocalTokenEntry(LocalToken)).Variable;
    if (!Variable || !(Variable->Entry.Properties & PCD_HII_LOCK_VARIABLE)) continue;
    if (auto Name = TextFromBytes(Variable->Name)) Lock.SubmitLockRequest(&Lock, Name->CStr(), &Variable->Vendor);
  }
}

void VariableLockReadyNotify(EFI_EVENT, void*) {
  if (auto Lock = LocateProtocol<VARIABLE_LOCK_REQUEST_PROTOCOL>()) LockTokenVariables(**Lock);
}

Result<> PcdServiceEntry() {
  Database = TRY(PcdDatabase::Load(TRY(FindDatabase())));
  Finally Forget{[] { Database = {}; }};

  // All that can fail comes before the protocols, which others may use as soon as they are there.
  auto LockReady = TRY(Event::Create(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, VariableLockReadyNotify));
  void* Registration = nullptr;
  TRY(BootServices->RegisterProtocolNotify(&VARIABLE_LOCK_REQUEST_PROTOCOL::Guid, LockReady.Get(), &Registration));
  TRY(InstallPcdProtocols());
  Forget.Dismiss();
  BootServices->SignalEvent(LockReady.Release());
  return {};
}

}  // namespace

EFI_STATUS ImageMain() { return PcdServiceEntry().Status(); }
