// What dmpstore and setvar share: the vendor that a line names, and a variable's data in hex.
#pragma once

#include "platform/base/variable.h"
#include "shell/debug/arguments.h"
#include "shell/debug/set.h"

// That of "-guid", or else the global one. A "-guid" that lost its value must not turn a command on the boot variables.
inline Result<EFI_GUID> ParseVendorOption(const ParameterPackage& Arguments) {
  auto Word = TRY(ValueOfOption(Arguments, u"-guid"));
  if (!Word) return EFI_GLOBAL_VARIABLE;
  auto Vendor = ParseGuid(*Word);
  if (!Vendor) return Refuse(Text::InvalidArgument, *Word);
  return Vendor;
}

// Two digits for each byte, and the suffix behind each pair.
inline Result<String> FormatHexBytes(ByteView Data, StringView Suffix = {}) {
  String Digits;
  for (uint8_t Byte : Data) TRY(AppendFormat(Digits, u"%02x%s", Byte, Suffix));
  return Digits;
}

// For a message that holds a variable's data, which may be longer than a print can be. It knows no colours.
Result<> PrintUncut(MESSAGE Message, const auto&... Values) {
  WriteToStandardOutput(TRY(Format(TRY(TextOf(Message)), Values...)));
  return {};
}
