// Has drivers set, validate or reset their options, and then does what they ask for.
#include "shell/commands/drivers/maintenance/configuration.h"

#include "platform/base/protocol.h"
#include "platform/uefi/console.h"
#include "platform/uefi/driver_maintenance.h"
#include "shell/commands/drivers/set.h"
#include "shell/lib/text/prompt.h"

namespace {

using enum CONFIGURATION_TASK;
using ACTION = EFI_DRIVER_CONFIGURATION_ACTION_REQUIRED;

Result<> WaitForEnter(const char* Purpose) {
  PrintHiiMessage(Text::ActionPrompt, Purpose);
  return PromptUser(PROMPT_KIND::EnterContinue).Status();
}

// One driver's share of a request. Its failures go to a status that outlasts it.
class DriverConfigurator {
 public:
  DriverConfigurator(const CONFIGURATION_REQUEST& Request, EFI_HANDLE Driver, SHELL_STATUS& Outcome)
      : Request(Request), Driver(Driver), Outcome(Outcome) {}

  Result<> Run() {
    auto* Newer = OrEmpty(HandleProtocol<EFI_DRIVER_CONFIGURATION2_PROTOCOL>(Driver));
    Protocol = Newer ? Newer : OrEmpty(HandleProtocol<EFI_DRIVER_CONFIGURATION_PROTOCOL>(Driver));
    if (!Protocol) return NoteFailure(SHELL_UNSUPPORTED);
    Language = TRY(ChooseDriverLanguage(Protocol->SupportedLanguages,
                                        Newer ? LANGUAGE_CODES::Rfc4646 : LANGUAGE_CODES::Iso639, Request.Language));
    if (Language.empty()) {
      Report(Text::MissingFlagValue, u"-l");
      return NoteFailure(SHELL_INVALID_PARAMETER);
    }

    EFI_HANDLE Named = Request.Named.Controller;
    if (Request.Task == SetOptions && !Named) return SetOptionsOf({Driver});
    for (EFI_HANDLE Controller : TRY(ControllersOf(Driver)))
      if (!Named || Controller == Named) TRY(ConfigureFamily(Controller));
    return {};
  }

 private:
  Result<> ConfigureFamily(EFI_HANDLE Controller) {
    EFI_HANDLE Named = Request.Named.Child;
    if (!Named) TRY(Configure({Driver, Controller}));
    if (!Named && !Request.AllChildren) return {};
    for (EFI_HANDLE Child : TRY(ChildrenMadeBy(Driver, Controller)))
      if (!Named || Child == Named) TRY(Configure({Driver, Controller, Child}));
    return {};
  }

  Result<> Configure(const DRIVER_TARGET& Target) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    TRY(OpenLine(Target));
    switch (Request.Task) {
      case ForceDefaults: return ForceDefaultsOf(Target);
      case Validate: return ValidateOptionsOf(Target);
      case SetOptions: return SetOptionsOf(Target);
      case List: PrintFormatted(u"\n");
    }
    return {};
  }

  Result<> OpenLine(const DRIVER_TARGET& Target) const {
    auto Index = TRY(IndexesOf(Target));
    AsciiView Languages = ViewOf(Protocol->SupportedLanguages);
    if (Target.Child) {
      PrintHiiMessage(Text::ConfigureChild, Index.Driver, Index.Controller, Index.Child, Languages);
    } else if (Target.Controller) {
      PrintHiiMessage(Text::ConfigureController, Index.Driver, Index.Controller, Languages);
    } else {
      PrintHiiMessage(Text::ConfigureDriver, Index.Driver, Languages);
    }
    return {};
  }

  Result<> ForceDefaultsOf(const DRIVER_TARGET& Target) {
    ACTION Action = EfiDriverConfigurationActionNone;
    EFI_STATUS Status =
        Protocol->ForceDefaults(Protocol, Target.Controller, Target.Child, Request.DefaultType, &Action);
    if (!Conclude(Status, Text::ConfigureForced, Text::ConfigureNotForced)) return {};
    return PerformConfigActionRequired(Target, Action);
  }

  Result<> ValidateOptionsOf(const DRIVER_TARGET& Target) {
    Conclude(Protocol->OptionsValid(Protocol, Target.Controller, Target.Child), Text::ConfigureValid,
             Text::ConfigureNotValid);
    return {};
  }

  // The driver has the screen to itself. Without a controller its options concern all that it manages.
  Result<> SetOptionsOf(const DRIVER_TARGET& Target) {
    ACTION Action = EfiDriverConfigurationActionNone;
    SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
    EFI_STATUS Status = Protocol->SetOptions(Protocol, Target.Controller, Target.Child, Language.CStr(), &Action);
    SystemTable->ConOut->ClearScreen(SystemTable->ConOut);
    TRY(OpenLine(Target));
    if (!Conclude(Status, Text::ConfigureSet, Text::ConfigureNotSet)) return {};
    if (Target.Controller) return PerformConfigActionRequired(Target, Action);

    auto Controllers = TRY(ControllersOf(Driver));
    if (Controllers.empty()) PrintHiiMessage(Text::ActionNone);  // nothing is done, and the line needs its end
    for (EFI_HANDLE Controller : Controllers) TRY(PerformConfigActionRequired({Driver, Controller}, Action));
    return {};
  }

  Result<> PerformConfigActionRequired(const DRIVER_TARGET& Target, ACTION Action) {
    switch (Action) {
      case EfiDriverConfigurationActionNone: PrintHiiMessage(Text::ActionNone); break;
      case EfiDriverConfigurationActionStopController:
        PrintHiiMessage(Text::ActionStop);
        TRY(WaitForEnter("stop controller"));
        if (Stop(Target)) PrintHiiMessage(Text::ActionDone, "stopped");
        break;
      case EfiDriverConfigurationActionRestartController:
        PrintHiiMessage(Text::ActionRestart, "controller");
        TRY(WaitForEnter("restart controller"));
        if (Stop(Target) && Start(Target.Controller)) PrintHiiMessage(Text::ActionDone, "restarted");
        break;
      case EfiDriverConfigurationActionRestartPlatform:
        PrintHiiMessage(Text::ActionRestart, "platform");
        TRY(WaitForEnter("restart platform"));
        RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    }
    return {};
  }

  bool Stop(const DRIVER_TARGET& Target) {
    return Check("DisconnectController", BootServices->DisconnectController(Target.Controller, Driver, Target.Child));
  }

  bool Start(EFI_HANDLE Controller) {
    const EFI_HANDLE Drivers[] = {Driver, nullptr};
    return Check("ConnectController",
                 BootServices->ConnectController(Controller, Drivers, nullptr, /*Recursive=*/true));
  }

  // These two say whether the status is a success.
  bool Check(const char* Function, EFI_STATUS Status) {
    if (!Failed(Status)) return true;
    Report(Text::FunctionFailed, Function, Status);
    Outcome = SHELL_DEVICE_ERROR;
    return false;
  }

  bool Conclude(EFI_STATUS Status, MESSAGE Success, MESSAGE Failure) {
    PrintHiiMessage(Failed(Status) ? Failure : Success, Status);
    if (Failed(Status)) Outcome = SHELL_DEVICE_ERROR;
    return !Failed(Status);
  }

  Result<> NoteFailure(SHELL_STATUS Status) {
    Outcome = Status;
    return {};
  }

  const CONFIGURATION_REQUEST& Request;
  EFI_HANDLE Driver;
  SHELL_STATUS& Outcome;
  EFI_DRIVER_CONFIGURATION_PROTOCOL* Protocol = nullptr;
  AsciiString Language;
};

}  // namespace

Result<SHELL_STATUS> RunDriverConfigurationProtocol(const CONFIGURATION_REQUEST& Request) {
  if (Request.Task == ForceDefaults) PrintHiiMessage(Text::ConfigureForcing, Request.DefaultType);
  if (Request.Task == Validate) PrintHiiMessage(Text::ConfigureValidating);
  if (Request.Task == SetOptions) PrintHiiMessage(Text::ConfigureSetting);

  auto Drivers = TRY(Request.Named.Driver ? Only(Request.Named.Driver)
                                          : CollectHandlesForProtocolList({EFI_DRIVER_CONFIGURATION2_PROTOCOL::Guid,
                                                                           EFI_DRIVER_CONFIGURATION_PROTOCOL::Guid}));
  SHELL_STATUS Outcome = Drivers.empty() ? SHELL_NOT_FOUND : SHELL_SUCCESS;
  for (EFI_HANDLE Driver : Drivers) TRY(DriverConfigurator{Request, Driver, Outcome}.Run());
  return Outcome;
}
