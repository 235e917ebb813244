// Status codes, and the boot logo.
#include "frontpage/bootoption/reporting.h"

#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/boot_logo.h"

namespace {

void Report(uint32_t Type, uint32_t Operation, ByteView Data = {}) {
  if (auto* Listener = OrEmpty(LocateProtocol<EFI_STATUS_CODE_PROTOCOL>()))
    Listener->ReportStatusCode(Type, EFI_SOFTWARE_DXE_BS_DRIVER | Operation, 0, &FoyerFileGuid,
                               reinterpret_cast<const EFI_STATUS_CODE_DATA*>(Data.data()));
}

Result<Bytes> DescribeFailure(const VARIABLE_WRITE_FAILURE& Failure, StringView Name, ByteView Data) {
  size_t Size = sizeof Failure + Failure.NameSize + Failure.DataSize;
  if (Size > UINT16_MAX) return EFI_BAD_BUFFER_SIZE;
  EFI_STATUS_CODE_DATA Header{sizeof Header, static_cast<uint16_t>(Size), EFI_STATUS_CODE_SPECIFIC_DATA_GUID};
  Bytes Description;
  TRY(AppendValue(Description, Header));
  TRY(AppendValue(Description, Failure));
  TRY(AppendText(Description, Name));
  TRY(Description.AppendAll(Data));
  return Description;
}

}  // namespace

void ReportProgress(uint32_t Operation) { Report(EFI_PROGRESS_CODE, Operation); }

void ReportMinorError(uint32_t Operation) { Report(EFI_ERROR_CODE | EFI_ERROR_MINOR, Operation); }

void SetVariableReportingFailure(StringView Name, const EFI_GUID& Vendor, uint32_t Attributes, ByteView Data) {
  auto Written = WriteVariable(Name, Vendor, Attributes, Data);
  if (Written) return;
  VARIABLE_WRITE_FAILURE Failure{Vendor, (Name.size() + 1) * sizeof(char16_t), Data.size(), Written.Status(),
                                 Attributes};
  Report(EFI_ERROR_CODE, VariableWriteError, OrEmpty(DescribeFailure(Failure, Name, Data)));
}

void ForgetBootLogo() {
  if (auto* Logo = OrEmpty(LocateProtocol<BOOT_LOGO_PROTOCOL>())) Logo->SetBootLogo(Logo, nullptr, 0, 0, 0, 0);
}
