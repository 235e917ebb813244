// What the listings call devices and drivers. Each gives no text where there is no name.
#pragma once

#include "platform/base/string.h"

// What its drivers call it, or else its device path.
Result<String> NameOfDevice(EFI_HANDLE Device, AsciiView Language);
Result<String> PathTextOfDevice(EFI_HANDLE Device);
Result<String> CopyDriverComponentName(EFI_HANDLE Driver, AsciiView Language);

constexpr StringView OrElse(StringView Name, StringView Fallback) { return Name.empty() ? Fallback : Name; }
constexpr StringView OrUnknown(StringView Name) { return OrElse(Name, u"<Unknown>"); }

// The letter in a column such as that for diagnostics.
constexpr char16_t SupportLetter(bool Supported, bool StandardFormat) {
  if (StandardFormat) return Supported ? u'Y' : u'N';
  return Supported ? u'X' : u'-';
}
