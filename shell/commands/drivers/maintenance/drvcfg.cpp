// drvcfg: configures drivers, through their HII package lists or through their configuration protocols.
#include "platform/base/protocol.h"
#include "platform/uefi/hii.h"
#include "shell/commands/drivers/arguments.h"
#include "shell/commands/drivers/maintenance/configuration.h"
#include "shell/commands/drivers/maintenance/package_files.h"
#include "shell/lib/files/path.h"
#include "shell/lib/text/numbers.h"

namespace {

constexpr COMMAND_OPTION HiiOptions[] = {
    {u"-s"}, {u"-l", OPTION_VALUE}, {u"-f", OPTION_VALUE}, {u"-o", OPTION_VALUE}, {u"-i", OPTION_VALUE}};
constexpr COMMAND_OPTION ProtocolOptions[] = {{u"-c"}, {u"-s"}, {u"-v"}, {u"-l", OPTION_VALUE}, {u"-f", OPTION_VALUE}};

struct CONFLICT {
  StringView First;
  StringView Second;
};

constexpr CONFLICT Conflicts[] = {{u"-v", u"-f"}, {u"-v", u"-s"}, {u"-s", u"-f"}, {u"-i", u"-o"}};

Result<> CheckFiles(const ParameterPackage& Arguments) {
  auto Output = Arguments.GetOptionValue(u"-o");
  auto Needed = Output ? Output : Arguments.GetOptionValue(u"-i");
  if (Arguments.IsOptionPresent(u"-i") && Needed && !CheckFileExists(*Needed))
    return Refuse(Text::FileNotFound, *Needed);
  if (!Output) return {};
  // A file that could not be looked for must not be overwritten either.
  auto Found = CheckFileExists(*Output);
  if (Found) return Refuse(Text::DrvcfgFileExists, *Output);
  return Found.error() == EFI_OUT_OF_RESOURCES ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

Result<uint32_t> ReadDefaultType(const ParameterPackage& Arguments) {
  auto Typed = TRY(ReadOptionValue(Arguments, u"-f"));
  if (!Typed) return 0;
  auto Type = ConvertPlainNumber(*Typed);
  if (!Type || *Type > UINT32_MAX) return Refuse(Text::BadFlagValue, *Typed, u"-f");
  return *Type;
}

// A word that is no number counts as absent.
Result<EFI_HANDLE> ReadHandle(StringView Word) {
  return IsNumericText(Word, {.ForceHex = true}) ? RequireHandle(Word) : nullptr;
}

CONFIGURATION_TASK ChooseTask(const ParameterPackage& Arguments, bool ChildNamed) {
  using enum CONFIGURATION_TASK;
  if (Arguments.IsOptionPresent(u"-f")) return ForceDefaults;
  if (Arguments.IsOptionPresent(u"-v")) return Validate;
  return Arguments.IsOptionPresent(u"-s") && (ChildNamed || !Arguments.IsOptionPresent(u"-c")) ? SetOptions : List;
}

// Checks the rest of the line too.
Result<CONFIGURATION_REQUEST> ReadRequest(const ParameterPackage& Arguments, AsciiView Language) {
  TRY(CheckFiles(Arguments));
  uint32_t DefaultType = TRY(ReadDefaultType(Arguments));
  auto [Driver, Controller, Child] = TRY(ReadHandles(Arguments, ReadHandle));
  TRY(ReadOptionValue(Arguments, u"-i"));
  TRY(ReadOptionValue(Arguments, u"-o"));
  for (auto [First, Second] : Conflicts)
    if (Arguments.IsOptionPresent(First) && Arguments.IsOptionPresent(Second))
      return Refuse(Text::FlagsConflict, First, Second);
  return CONFIGURATION_REQUEST{.Task = ChooseTask(Arguments, Child != nullptr),
                               .Named = {Driver, Controller, Child},
                               .AllChildren = Arguments.IsOptionPresent(u"-c"),
                               .DefaultType = DefaultType,
                               .Language = Language};
}

Result<SHELL_STATUS> ReportUnsupported(EFI_HANDLE Driver) {
  PrintHiiMessage(Text::DrvcfgUnsupported, TRY(GetIndexOfHandle(Driver)));
  return SHELL_UNSUPPORTED;
}

Result<SHELL_STATUS> ConfigureThroughProtocols(const CONFIGURATION_REQUEST& Request) {
  SHELL_STATUS Status = TRY(RunDriverConfigurationProtocol(Request));
  return Status == SHELL_UNSUPPORTED ? ReportUnsupported(Request.Named.Driver) : Status;
}

Result<> ListHiiHandle(EFI_HANDLE Handle) {
  PrintHiiMessage(Text::DrvcfgHiiHandle, TRY(GetIndexOfHandle(Handle)));
  return {};
}

Result<SHELL_STATUS> ListEverything(const CONFIGURATION_REQUEST& Request) {
  auto Handles = TRY(HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid));
  for (EFI_HANDLE Handle : Handles) TRY(ListHiiHandle(Handle));
  if (TRY(RunDriverConfigurationProtocol(Request)) != SHELL_SUCCESS && Handles.empty())
    PrintHiiMessage(Text::DrvcfgNoDevices);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> ConfigureThroughHii(const ParameterPackage& Arguments, const CONFIGURATION_REQUEST& Request) {
  EFI_HANDLE Device = Request.Named.Driver;
  bool HasForms = Device && HasProtocol(Device, EFI_HII_CONFIG_ACCESS_PROTOCOL::Guid);
  bool HasTask = Request.Task != CONFIGURATION_TASK::List;
  auto Input = Arguments.GetOptionValue(u"-i"), Output = Arguments.GetOptionValue(u"-o");
  if (Input || Output) {
    if (Device && !HasForms) return ReportUnsupported(Device);
    if (!HasTask) TRY(Input ? ImportPackageFile(Device, *Input) : ExportPackageFile(Device, *Output));
    return SHELL_SUCCESS;
  }

  if (!HasTask && Arguments.Operands().empty()) return ListEverything(Request);
  if (HasTask || !HasForms) return ConfigureThroughProtocols(Request);
  return ToShellStatus(ListHiiHandle(Device).Status());
}

// The line is in HII mode if it suits the first table; else the second one decides what is wrong with it.
Result<SHELL_STATUS> CommandDrvcfg(const ParameterPackage&) {
  std::span<const char16_t* const> Words{ShellParameters->Argv, ShellParameters->Argc};
  StringView Problem;
  auto Parsed = ParseParameterVector(HiiOptions, Words, /*AllowNegativeNumbers=*/false, Problem);
  if (Parsed.Status() == EFI_OUT_OF_RESOURCES) return SHELL_OUT_OF_RESOURCES;
  bool HiiMode = Parsed && Parsed->Operands().size() <= 1;
  if (!HiiMode) Parsed = ParseParameterVector(ProtocolOptions, Words, /*AllowNegativeNumbers=*/false, Problem);
  if (Parsed.Status() == EFI_VOLUME_CORRUPTED) return Refuse(Text::UnknownFlag, Problem);
  auto Arguments = TRY(Parsed);
  if (Arguments.IsOptionPresent(u"-b")) ShellProtocol->EnablePageBreak();
  if (Arguments.Operands().size() > 3) return Refuse(Text::TooManyArguments);

  auto Language = TRY(ReadLanguage(Arguments));
  auto Request = TRY(ReadRequest(Arguments, Language));
  return HiiMode ? ConfigureThroughHii(Arguments, Request) : ConfigureThroughProtocols(Request);
}

}  // namespace

extern const COMMAND DrvcfgCommand{
    .Name = u"drvcfg",
    .Handler = CommandDrvcfg,
    .Manual = Text::DrvcfgManual,
    .Parsing = PARSING::None,
};
