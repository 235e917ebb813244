// connect, disconnect and reconnect: bind drivers to controllers, take them off, and do the one after the other.
#include "platform/base/protocol.h"
#include "platform/uefi/device_path.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/connection/consoles.h"
#include "shell/commands/drivers/relations.h"

extern const COMMAND ConnectCommand;
extern const COMMAND DisconnectCommand;

namespace {

constexpr COMMAND_OPTION ConnectOptions[] = {{u"-c"}, {u"-r"}};
constexpr COMMAND_OPTION DisconnectOptions[] = {{u"-r"}, {u"-nc"}};
constexpr COMMAND_OPTION ReconnectOptions[] = {{u"-r"}};

// Without a controller, every handle with a device path is one. Says whether any was connected.
Result<bool> ConnectControllers(EFI_HANDLE Controller, EFI_HANDLE Driver, bool Recursive) {
  const EFI_HANDLE Drivers[] = {Driver, nullptr};
  auto Controllers = TRY(Controller ? Only(Controller) : HandlesWith(EFI_DEVICE_PATH_PROTOCOL::Guid));
  bool Connected = false;
  for (EFI_HANDLE Handle : Controllers) {
    EFI_STATUS Status = BootServices->ConnectController(Handle, Driver ? Drivers : nullptr, nullptr, Recursive);
    Connected |= !Failed(Status);
    if (!Failed(Status) || (Controller && Driver))
      PrintHiiMessage(Text::HandleResult, u"Connect", TRY(GetIndexOfHandle(Handle)), Status);
  }
  return Connected;
}

// Reconnect's line may name a child too, which is gone by now and is not looked at.
template <bool InReconnect>
Result<SHELL_STATUS> CommandConnect(const ParameterPackage& Arguments) {
  auto Operands = Arguments.Operands();
  bool Recursive = Arguments.IsOptionPresent(u"-r");
  if (Operands.size() > (Recursive ? 1 : InReconnect ? 3 : 2)) return Refuse(Text::TooManyArguments);
  if (Arguments.IsOptionPresent(u"-c")) {
    if (Recursive || !Operands.empty()) return Refuse(Text::TooManyArguments);
    return ConnectConsoles() ? SHELL_SUCCESS : SHELL_DEVICE_ERROR;
  }

  EFI_HANDLE Controller = !Operands.empty() ? TRY(RequireHandle(Operands[0])) : nullptr;
  EFI_HANDLE Driver = Operands.size() > 1 ? TRY(RequireHandle(Operands[1])) : nullptr;
  if (Driver && !IsDriver(Driver)) return Refuse(Text::HandleNotFound, Operands[1]);
  if (!Driver && IsDriver(Controller)) std::swap(Controller, Driver);

  if (TRY(ConnectControllers(Controller, Driver, Recursive))) return SHELL_SUCCESS;
  PrintHiiMessage(Text::ConnectNone);
  return SHELL_DEVICE_ERROR;
}

Result<SHELL_STATUS> DisconnectEverything(bool RestoreConsoles) {
  for (EFI_HANDLE Handle : TRY(ListAllHandles())) BootServices->DisconnectController(Handle, nullptr, nullptr);
  if (RestoreConsoles) ConnectConsoles();
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandDisconnect(const ParameterPackage& Arguments) {
  bool SkipConsoles = Arguments.IsOptionPresent(u"-nc");
  size_t Count = Arguments.Operands().size();
  if (Arguments.IsOptionPresent(u"-r"))
    return Count > 0 ? Refuse(Text::TooManyArguments) : DisconnectEverything(!SkipConsoles);
  if (SkipConsoles || Count == 0) return Refuse(Text::TooFewArguments);
  if (Count > 3) return Refuse(Text::TooManyArguments);

  auto [Controller, Driver, Child] = TRY(ReadHandles(Arguments, RequireHandle));
  auto Index = TRY(IndexesOf({Driver, Controller, Child}));
  if (Driver && !IsDriver(Driver)) return Refuse(Text::HandleNotValid, Index.Driver, u"driver handle");

  EFI_STATUS Status = BootServices->DisconnectController(Controller, Driver, Child);
  PrintHiiMessage(Text::TripleResult, u"Disconnect", Index.Controller, Index.Driver, Index.Child, Status);
  return SummarizeStatus(Status);
}

// Both halves read the same line, and speak in their own names.
Result<SHELL_STATUS> CommandReconnect(const ParameterPackage& Arguments) {
  SHELL_STATUS Status = RunCommand(DisconnectCommand, DriverSet);
  if (Status != SHELL_SUCCESS) return Status;
  if (Arguments.IsOptionPresent(u"-r")) ConnectConsoles();
  COMMAND ConnectAgain = ConnectCommand;
  ConnectAgain.Handler = CommandConnect</*InReconnect=*/true>;
  return RunCommand(ConnectAgain, DriverSet);
}

}  // namespace

extern const COMMAND ConnectCommand{
    .Name = u"connect",
    .Handler = CommandConnect</*InReconnect=*/false>,
    .Manual = Text::ConnectManual,
    .Options = ConnectOptions,
};

extern const COMMAND DisconnectCommand{
    .Name = u"disconnect",
    .Handler = CommandDisconnect,
    .Manual = Text::DisconnectManual,
    .Options = DisconnectOptions,
};

extern const COMMAND ReconnectCommand{
    .Name = u"reconnect",
    .Handler = CommandReconnect,
    .Manual = Text::ReconnectManual,
    .Options = ReconnectOptions,
};
