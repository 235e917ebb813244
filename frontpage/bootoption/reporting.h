// What Foyer tells the platform about a boot. A platform may lack any of these services; then nothing happens.
#pragma once

#include "platform/base/bytes.h"
#include "platform/uefi/status_code.h"

// The name of Foyer's file on a firmware volume, and of Foyer in its reports.
inline constexpr EFI_GUID FoyerFileGuid = "462CAA21-7614-4503-836E-8AB6F4662331"_guid;

// The platform's own operations.
inline constexpr uint32_t LoadingImageProgress = EFI_OEM_SPECIFIC | 0;
inline constexpr uint32_t StartingImageProgress = EFI_OEM_SPECIFIC | 1;
inline constexpr uint32_t VariableWriteError = EFI_OEM_SPECIFIC | 2;

// Each takes an operation of EFI_SOFTWARE_DXE_BS_DRIVER.
void ReportProgress(uint32_t Operation);
void ReportMinorError(uint32_t Operation);

// The data of a VariableWriteError. The variable's name and its data follow.
struct VARIABLE_WRITE_FAILURE {
  EFI_GUID Vendor;
  size_t NameSize;
  size_t DataSize;
  EFI_STATUS Status;
  uint32_t Attributes;
  uint32_t Padding;
};

// For a write whose failure must not stop a boot.
void SetVariableReportingFailure(StringView Name, const EFI_GUID& Vendor, uint32_t Attributes, ByteView Data);

// The screen has been drawn over, so the operating system must not be told of a logo on it.
void ForgetBootLogo();
