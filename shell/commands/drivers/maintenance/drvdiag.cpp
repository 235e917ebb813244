// drvdiag: runs the diagnostics of drivers, or lists what can be diagnosed.
#include "platform/base/protocol.h"
#include "platform/uefi/driver_maintenance.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/relations.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-c"}, {u"-s"}, {u"-e"}, {u"-m"}, {u"-l", OPTION_VALUE}};

struct TYPE_OPTION {
  StringView Option;
  EFI_DRIVER_DIAGNOSTIC_TYPE Type;
};

constexpr TYPE_OPTION TypeOptions[] = {{u"-s", EfiDriverDiagnosticTypeStandard},
                                       {u"-e", EfiDriverDiagnosticTypeExtended},
                                       {u"-m", EfiDriverDiagnosticTypeManufacturing}};

// None for the list.
Result<std::optional<EFI_DRIVER_DIAGNOSTIC_TYPE>> ReadType(const ParameterPackage& Arguments) {
  std::optional<EFI_DRIVER_DIAGNOSTIC_TYPE> Chosen;
  for (auto [Option, Type] : TypeOptions) {
    if (!Arguments.IsOptionPresent(Option)) continue;
    if (Chosen) return Refuse(Text::TooManyArguments);
    Chosen = Type;
  }
  return Chosen;
}

Result<HandleList> FindDiagnosingDrivers() {
  constexpr EFI_GUID Older = EFI_DRIVER_DIAGNOSTICS_PROTOCOL::Guid, Newer = EFI_DRIVER_DIAGNOSTICS2_PROTOCOL::Guid;
  auto Drivers = TRY(CollectHandlesForProtocolList({Newer, Older}));
  if (!Drivers.empty()) return Drivers;
  Report(Text::ProtocolRequired, "gEfiDriverDiagnosticsProtocolGuid", Older);
  return Fail(SHELL_NOT_FOUND, Text::ProtocolRequired, "gEfiDriverDiagnostics2ProtocolGuid", Newer);
}

// Each of a driver's controllers with each of its children, or with none; but only those that were named, if any.
Result<Vector<DRIVER_TARGET>> CollectTargets(const DRIVER_TARGET& Named, bool AllChildren) {
  Vector<DRIVER_TARGET> Targets;
  for (EFI_HANDLE Controller : TRY(Named.Controller ? Only(Named.Controller) : ControllersOf(Named.Driver))) {
    auto Children = AllChildren ? TRY(ChildrenMadeBy(Named.Driver, Controller)) : HandleList{};
    if (Children.empty()) TRY(Children.Append(Named.Child));
    for (EFI_HANDLE Child : Children) TRY(Targets.Append({Named.Driver, Controller, Child}));
  }
  return Targets;
}

Result<> ListTargets(EFI_HANDLE Driver, std::span<const DRIVER_TARGET> Targets) {
  PrintHiiMessage(Text::DrvdiagDriver, TRY(GetIndexOfHandle(Driver)));
  if (Targets.empty()) {
    PrintHiiMessage(Text::DrvdiagNoControllers);
    return {};
  }
  PrintFormatted(u"\r\n");
  for (const DRIVER_TARGET& Target : Targets) {
    auto Index = TRY(IndexesOf(Target));
    PrintHiiMessage(Text::DrvdiagTarget, Index.Driver, Index.Controller, Index.Child);
  }
  return {};
}

// The form of the language picks the protocol's edition: "en-US" the second, "eng" the first.
LANGUAGE_CODES ChooseEdition(EFI_HANDLE Driver, AsciiView Language) {
  bool Newer = Language.empty() ? HasProtocol(Driver, EFI_DRIVER_DIAGNOSTICS2_PROTOCOL::Guid)
                                : Language.size() > 2 && Language[2] == '-';
  return Newer ? LANGUAGE_CODES::Rfc4646 : LANGUAGE_CODES::Iso639;
}

EFI_STATUS Diagnose(const DRIVER_TARGET& Target, EFI_DRIVER_DIAGNOSTIC_TYPE Type, AsciiView Language) {
  LANGUAGE_CODES Codes = ChooseEdition(Target.Driver, Language);
  EFI_DRIVER_DIAGNOSTICS_PROTOCOL* Diagnostics =
      Codes == LANGUAGE_CODES::Rfc4646 ? TRY(HandleProtocol<EFI_DRIVER_DIAGNOSTICS2_PROTOCOL>(Target.Driver))
                                       : TRY(HandleProtocol<EFI_DRIVER_DIAGNOSTICS_PROTOCOL>(Target.Driver));
  auto Chosen = TRY(ChooseDriverLanguage(Diagnostics->SupportedLanguages, Codes, Language));
  EFI_GUID* ErrorType = nullptr;
  char16_t* Findings = nullptr;
  size_t Size = 0;
  EFI_STATUS Status = Diagnostics->RunDiagnostics(Diagnostics, Target.Controller, Target.Child, Type, Chosen.CStr(),
                                                  &ErrorType, &Size, &Findings);
  FreePool(ErrorType);
  FreePool(Findings);
  return Status;
}

// Goes on behind a run that fails.
Result<> DiagnoseTargets(std::span<const DRIVER_TARGET> Targets, EFI_DRIVER_DIAGNOSTIC_TYPE Type, AsciiView Language,
                         EFI_STATUS& LastFailure) {
  for (const DRIVER_TARGET& Target : Targets) {
    if (IsExecutionBreakRequested()) return EFI_ABORTED;
    auto Index = TRY(IndexesOf(Target));
    EFI_STATUS Status = Diagnose(Target, Type, Language);
    PrintHiiMessage(Text::TripleResult, u"DrvDiag", Index.Driver, Index.Controller, Index.Child, Status);
    if (Failed(Status)) LastFailure = Status;
  }
  return {};
}

Result<SHELL_STATUS> CommandDrvdiag(const ParameterPackage& Arguments) {
  auto Type = TRY(ReadType(Arguments));
  auto Language = TRY(ReadLanguage(Arguments));
  auto [NamedDriver, Controller, Child] = TRY(ReadHandles(Arguments, FindHandle));
  bool AllChildren = Arguments.IsOptionPresent(u"-c");
  if (Child && AllChildren) return SHELL_INVALID_PARAMETER;
  auto Drivers = TRY(NamedDriver ? Only(NamedDriver) : FindDiagnosingDrivers());

  if (!Type) PrintHiiMessage(Text::DrvdiagHeader);
  EFI_STATUS LastFailure = EFI_SUCCESS;
  for (EFI_HANDLE Driver : Drivers) {
    auto Targets = TRY(CollectTargets({Driver, Controller, Child}, AllChildren));
    TRY(Type ? DiagnoseTargets(Targets, *Type, Language, LastFailure) : ListTargets(Driver, Targets));
  }
  return SummarizeStatus(LastFailure);
}

}  // namespace

extern const COMMAND DrvdiagCommand{
    .Name = u"drvdiag",
    .Handler = CommandDrvdiag,
    .Manual = Text::DrvdiagManual,
    .Options = Options,
    .MaxOperands = 3,
};
