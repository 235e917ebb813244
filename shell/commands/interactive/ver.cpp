// ver: prints the versions of the Shell and of the firmware.
#include "platform/base/firmware.h"
#include "shell/commands/interactive/set.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-s"}, {u"-terse"}, {u"-t"}, {u"-_pa"}};

constexpr StringView SupportLevelName = u"Interactive";
constexpr StringView Supplier = u"Corvane";
constexpr size_t ProcessorWidth = sizeof(size_t) * 8;

void PrintFirmwareVersion() {
  uint32_t Revision = SystemTable->Hdr.Revision;
  PrintHiiMessage(Text::VerFirmware, Revision >> 16, Revision & 0xFFFF, SystemTable->FirmwareVendor,
                  SystemTable->FirmwareRevision);
}

Result<SHELL_STATUS> PrintVersions(bool NumberOnly, bool Terse) {
  if (NumberOnly && Terse) return Refuse(Text::FlagsConflict, u"-t or -terse", u"-s");
  MoveCursorToLineStart();
  if (NumberOnly) {
    PrintHiiMessage(Text::VerShellNumber, ShellProtocol->MajorVersion, ShellProtocol->MinorVersion);
    return SHELL_SUCCESS;
  }
  PrintHiiMessage(Text::VerShell, SupportLevelName, ShellProtocol->MajorVersion, ShellProtocol->MinorVersion);
  if (!Terse) {
    PrintHiiMessage(Text::VerSupplier, Supplier);
    PrintFirmwareVersion();
  }
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandVer(const ParameterPackage& Arguments) {
  bool Terse = Arguments.IsOptionPresent(u"-terse") || Arguments.IsOptionPresent(u"-t");
  auto Outcome = PrintVersions(Arguments.IsOptionPresent(u"-s"), Terse);
  if (Arguments.IsOptionPresent(u"-_pa")) PrintFormatted("%d\r\n", ProcessorWidth);
  return Outcome;
}

}  // namespace

extern const COMMAND VerCommand{
    .Name = u"ver",
    .Handler = CommandVer,
    .Manual = Text::VerManual,
    .Options = Options,
    .MaxOperands = 0,
};
