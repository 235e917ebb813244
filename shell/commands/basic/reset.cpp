// reset: resets the machine or shuts it down.
#include "platform/base/variable.h"
#include "shell/commands/basic/set.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-w", OPTION_VALUE}, {u"-s", OPTION_VALUE}, {u"-c", OPTION_VALUE}, {u"-fwui"}};

struct RESET_KIND {
  StringView Option;
  EFI_RESET_TYPE Type;
};

constexpr RESET_KIND Kinds[] = {{u"-c", EfiResetCold}, {u"-w", EfiResetWarm}, {u"-s", EfiResetShutdown}};

Result<RESET_KIND> ChooseKind(const ParameterPackage& Arguments) {
  std::optional<RESET_KIND> Chosen;
  for (const RESET_KIND& Kind : Kinds)
    if (Arguments.IsOptionPresent(Kind.Option) && std::exchange(Chosen, Kind)) return Refuse(Text::TooManyArguments);
  return Chosen.value_or(Kinds[0]);
}

// UEFI 2.10, 8.5.4.
Result<> RequestFirmwareSetup() {
  if (!(TRY(ReadVariableAs<uint64_t>(u"OsIndicationsSupported")) & EFI_OS_INDICATIONS_BOOT_TO_FW_UI)) return {};
  auto Standing = ReadVariableAs<uint64_t>(u"OsIndications");
  if (Standing.Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;  // other requests must not be lost
  uint64_t Indications = Standing.value_or(0) | EFI_OS_INDICATIONS_BOOT_TO_FW_UI;
  return WriteVariable(u"OsIndications", EFI_GLOBAL_VARIABLE, LastingVariable, BytesOf(Indications));
}

Result<SHELL_STATUS> CommandReset(const ParameterPackage& Arguments) {
  auto [Option, Type] = TRY(ChooseKind(Arguments));
  if (Arguments.IsOptionPresent(u"-fwui") && !RequestFirmwareSetup()) return SHELL_UNSUPPORTED;
  auto Reason = Arguments.GetOptionValue(Option);
  ByteView Data = Reason ? BytesAt(Reason->data(), (Reason->size() + 1) * sizeof(char16_t)) : ByteView{};
  RuntimeServices->ResetSystem(Type, EFI_SUCCESS, Data.size(), Data.data());
  return SHELL_SUCCESS;
}

}  // namespace

extern const COMMAND ResetCommand{
    .Name = u"reset",
    .Handler = CommandReset,
    .Manual = Text::ResetManual,
    .Options = Options,
    .MaxOperands = 0,
};
