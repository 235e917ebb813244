// alias: lists, shows, defines and deletes the words that stand for commands.
#include "shell/commands/interactive/set.h"
#include "shell/lib/environment.h"
#include "shell/lib/registry.h"

namespace {

constexpr COMMAND_OPTION Options[] = {{u"-v"}, {u"-d", OPTION_VALUE}};

Result<SHELL_STATUS> PrintAlias(StringView Name) {
  bool Volatile = false;
  auto Command = ReadAliasVariable(Name, &Volatile);
  if (Command.Status() == EFI_OUT_OF_RESOURCES) return SHELL_OUT_OF_RESOURCES;
  if (!Command) return Refuse(Text::InvalidArgument, Name);

  // A built-in alias is stored as a volatile one, but is back at every start.
  PrintHiiMessage(Text::AliasLine, Volatile && !MatchRegisteredAlias(Name) ? u'*' : u' ', Name, *Command);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> PrintAllAliases() {
  for (const String& Name : TRY(ListAliasVariables())) TRY(PrintAlias(Name));
  return SHELL_SUCCESS;
}

// Without an alias, the shell protocol deletes the alias that Command names.
Result<SHELL_STATUS> SetAliasWithMessages(const char16_t* Command, const char16_t* Alias, bool Replace, bool Volatile) {
  EFI_STATUS Status = ShellProtocol->SetAlias(Command, Alias, Replace, Volatile);
  if (Status == EFI_ACCESS_DENIED) return Fail(SHELL_ACCESS_DENIED, Text::AccessDenied);
  if (Status == EFI_NOT_FOUND) return Fail(SHELL_NOT_FOUND, Text::AliasDoesNotExist, Command);
  if (Failed(Status)) return Fail(SHELL_DEVICE_ERROR, Text::FailedWithStatus, Status);
  return SHELL_SUCCESS;
}

Result<SHELL_STATUS> DefineAlias(StringView Name, StringView Command, bool Volatile) {
  if (Command.size() >= 2 && Command.starts_with(u'"') && Command.ends_with(u'"'))
    Command = Command.substr(1, Command.size() - 2);
  auto Terminated = TRY(String::From(Command));
  return SetAliasWithMessages(Terminated.CStr(), Name.data(), /*Replace=*/false, Volatile);
}

Result<SHELL_STATUS> DeleteAlias(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-v") || !Arguments.Operands().empty()) return Refuse(Text::TooManyArguments);
  auto Name = Arguments.GetOptionValue(u"-d");
  if (!Name) return Refuse(Text::TooFewArguments);
  return SetAliasWithMessages(Name->data(), nullptr, /*Replace=*/true, /*Volatile=*/false);
}

Result<SHELL_STATUS> CommandAlias(const ParameterPackage& Arguments) {
  if (Arguments.IsOptionPresent(u"-d")) return DeleteAlias(Arguments);
  auto Operands = Arguments.Operands();
  bool Volatile = Arguments.IsOptionPresent(u"-v");
  if (Operands.size() == 2) return DefineAlias(Operands[0], Operands[1], Volatile);
  if (Volatile) return Refuse(Text::TooFewArguments);
  return Operands.empty() ? PrintAllAliases() : PrintAlias(Operands[0]);
}

}  // namespace

extern const COMMAND AliasCommand{
    .Name = u"alias",
    .Handler = CommandAlias,
    .Manual = Text::AliasManual,
    .Options = Options,
    .MaxOperands = 2,
};
