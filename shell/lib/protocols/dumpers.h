// The dumpers of the protocol-name table, each a PROTOCOL_INFO_DUMPER, and how they build their texts.
#pragma once

#include "platform/base/format.h"
#include "platform/base/message.h"

Result<String> DumpLoadedImage(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpDevicePath(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpImageDevicePath(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpSupportedVersion(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpDriverOverride(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpDebugSupport(EFI_HANDLE Handle, bool Verbose);

Result<String> DumpTextOutput(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpGraphicsOutput(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpActiveEdid(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpDiscoveredEdid(EFI_HANDLE Handle, bool Verbose);

Result<String> DumpRootBridge(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpPciIo(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpUsbIo(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpBlockIo(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpPartitionInfo(EFI_HANDLE Handle, bool Verbose);

Result<String> DumpAdapterInformation(EFI_HANDLE Handle, bool Verbose);
Result<String> DumpFirmwareManagement(EFI_HANDLE Handle, bool Verbose);

// A text that is made of formatted pieces. The first failure sticks, and Finish tells it.
class Description {
 public:
  Description& Add(MESSAGE Message, const auto&... Values) { return AddList(Message, PackArguments(Values...)); }
  Description& Add(StringView Pattern, const auto&... Values) { return AddList(Pattern, PackArguments(Values...)); }
  Description& AddHexDump(ByteView Data);

  Result<String> Finish();

 private:
  Description& AddList(MESSAGE Message, FormatArguments Arguments);
  Description& AddList(StringView Pattern, FormatArguments Arguments);

  String Text;
  Result<> Outcome;
};
