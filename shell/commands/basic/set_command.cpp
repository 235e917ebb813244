// set: lists, shows, sets and deletes environment variables.
#include "shell/commands/basic/set.h"
#include "shell/lib/environment.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-d", OPTION_VALUE}, {u"-v"}};

Result<SHELL_STATUS> ListVariables() {
  // By index, as the output may go to a variable, which moves the entries.
  const VariableSnapshot& List = GetEnvironmentList();
  for (size_t Index = 0; Index < List.size() && !IsExecutionBreakRequested(); ++Index)
    PrintHiiMessage(Text::SetVariable, List[Index].Name, List[Index].Value);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> ShowVariable(StringView Name) {
  if (auto* Entry = FindShellVariable(Name)) {
    PrintHiiMessage(Text::SetVariable, Name, Entry->Value);
  } else {
    Report(Text::SetNotDefined, Name);
  }
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> RemoveVariable(std::optional<StringView> Name, bool Volatile) {
  if (!Name) return Refuse(Text::MissingFlagValue, u"-d");
  if (Failed(ShellProtocol->SetEnv(Name->data(), u"", Volatile)))
    return Fail(SHELL_DEVICE_ERROR, Text::SetNotDeleted, *Name);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> AssignVariable(StringView Name, StringView Value, bool Volatile) {
  EFI_STATUS Status = ShellProtocol->SetEnv(Name.data(), Value.data(), Volatile);
  if (Failed(Status)) return Fail(ToShellStatus(Status), Text::SetRefused, Name);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> CommandSet(const ParameterPackage& Arguments) {
  auto Operands = Arguments.Operands();
  bool Volatile = Arguments.IsOptionPresent(u"-v");
  if (Arguments.IsOptionPresent(u"-d")) {
    if (!Operands.empty()) return Refuse(Text::TooManyArguments);
    return RemoveVariable(Arguments.GetOptionValue(u"-d"), Volatile);
  }
  if (Operands.empty()) return ListVariables();
  return Operands.size() == 1 ? ShowVariable(Operands[0]) : AssignVariable(Operands[0], Operands[1], Volatile);
}

}  // namespace

extern const COMMAND SetCommand{
    .Name = u"set",
    .Handler = CommandSet,
    .Manual = Text::SetManual,
    .Options = Options,
    .MaxOperands = 2,
    .SetsLastError = false,
};
