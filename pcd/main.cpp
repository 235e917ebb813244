// Ledgerly's start: finds the database's two parts, publishes them, and has the marked variables locked.
#include "pcd/protocols.h"
#include "pcd/values.h"
#include "platform/base/event.h"
#include "platform/base/firmware_volume.h"
#include "platform/base/hob.h"
#include "platform/base/protocol.h"
#include "platform/image/entry.h"
#include "platform/uefi/image.h"
#include "platform/uefi/variable_lock.h"

namespace {

Result<DATABASE_SOURCES> FindDatabase() {
  EFI_HANDLE Volume = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(ThisImage))->DeviceHandle;
  DATABASE_SOURCES Sources{TRY(ReadFirmwareSection(Volume, PCD_DRIVER_FILE_GUID, EFI_SECTION_RAW))};
  uint8_t* Hobs = FirstHob();
  Sources.PeiPart = TRY(TakeGuidHob(Hobs, PCD_PEI_DATABASE_HOB_GUID));
  if (Sources.PeiPart.data()) Sources.PeiSkuImage = TRY(TakeGuidHob(Hobs, PCD_PEI_DATABASE_HOB_GUID));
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
