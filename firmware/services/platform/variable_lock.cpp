#include "firmware/services/platform/variable_lock.h"

#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/variable_lock.h"

namespace {

constinit Vector<VARIABLE_NAME> LockedVariables;
constinit decltype(EFI_RUNTIME_SERVICES::SetVariable) FirmwareSetVariable;

bool IsLocked(StringView Name, const EFI_GUID& Vendor) {
  return LockedVariables.FindIf([&](auto& Locked) { return Locked.Vendor == Vendor && Locked.Name == Name; });
}

EFI_STATUS SetVariable(const char16_t* Name, const EFI_GUID* Vendor, uint32_t Attributes, size_t Size,
                       const void* Data) {
  if (Name && Vendor && IsLocked(Name, *Vendor)) return EFI_WRITE_PROTECTED;
  return FirmwareSetVariable(Name, Vendor, Attributes, Size, Data);
}

EFI_STATUS SubmitLockRequest(const VARIABLE_LOCK_REQUEST_PROTOCOL*, const char16_t* Name, const EFI_GUID* Vendor) {
  if (ViewOf(Name).empty() || !Vendor) return EFI_INVALID_PARAMETER;
  if (FirmwareSetVariable) return EFI_ACCESS_DENIED;
  if (!IsLocked(Name, *Vendor)) TRY(LockedVariables.Append({TRY(String::From(Name)), *Vendor}));
  return EFI_SUCCESS;
}

constexpr VARIABLE_LOCK_REQUEST_PROTOCOL LockRequest{SubmitLockRequest};

}  // namespace

Result<> InstallVariableLock() {
  if (!LocateProtocol<VARIABLE_LOCK_REQUEST_PROTOCOL>())
    TRY(InstalledProtocol::Install<VARIABLE_LOCK_REQUEST_PROTOCOL>(nullptr, &LockRequest)).Keep();
  return {};
}

void EnforceVariableLocks() {
  FirmwareSetVariable = std::exchange(RuntimeServices->SetVariable, SetVariable);
  UpdateTableHeaderCrc(RuntimeServices->Hdr);
}
