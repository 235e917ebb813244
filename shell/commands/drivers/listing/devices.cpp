// devices: lists the controllers that take part in the driver model.
#include "platform/base/protocol.h"
#include "platform/uefi/driver_maintenance.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/listing/names.h"
#include "shell/commands/drivers/relations.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-sfo"}, {u"-l", OPTION_VALUE}};

Result<> PrintDevice(EFI_HANDLE Device, AsciiView Language, bool StandardFormat) {
  auto Drivers = TRY(DriversOf(Device));
  size_t Parents = TRY(ParentsOf(Device)).size();
  if (Drivers.empty() && Parents == 0) return {};  // without drivers it has no children either
  auto Name = TRY(NameOfDevice(Device, Language));
  if (Name.empty()) return {};

  size_t Children = TRY(ChildrenOf(Device)).size();
  bool Configuration = false, Diagnostics = false;
  for (EFI_HANDLE Driver : Drivers) {
    Configuration |= HasProtocol(Driver, EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid);
    Diagnostics |= HasDiagnostics(Driver);
  }
  char16_t Type = Parents == 0 ? u'R' : Children > 0 ? u'B' : u'D';
  PrintHiiMessage(StandardFormat ? Text::DevicesRecord : Text::DevicesLine, TRY(GetIndexOfHandle(Device)), Type,
                  SupportLetter(Configuration, StandardFormat), SupportLetter(Diagnostics, StandardFormat), Parents,
                  Drivers.size(), Children, Name);
  return {};
}

Result<SHELL_STATUS> CommandDevices(const ParameterPackage& Arguments) {
  auto Language = TRY(ReadLanguage(Arguments));
  bool StandardFormat = Arguments.IsOptionPresent(u"-sfo");
  Report(StandardFormat ? Text::StandardFormatHeader : Text::DevicesHeader);
  for (EFI_HANDLE Handle : TRY(ListAllHandles())) {
    if (IsExecutionBreakRequested()) return SHELL_ABORTED;
    TRY(PrintDevice(Handle, Language, StandardFormat));
  }
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND DevicesCommand{
    .Name = u"devices",
    .Handler = CommandDevices,
    .Manual = Text::DevicesManual,
    .Options = Options,
    .MaxOperands = 0,
};
