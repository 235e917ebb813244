// The start and the end that all built-in commands share.
#include "shell/lib/command.h"

#include "platform/base/firmware.h"

namespace {

struct RUNNING_COMMAND {
  StringView Name;
  bool SawBreak = false;
};

// The innermost one, as a command may run a line of its own; null between commands.
constinit RUNNING_COMMAND* Running = nullptr;

Result<ParameterPackage> ParseCommandParameters(const COMMAND& Command, const COMMAND_SET& Set) {
  std::span<const char16_t* const> Words{ShellParameters->Argv, ShellParameters->Argc};
  if (Command.Parsing == PARSING::None) {
    ParameterPackage Verbatim;
    for (const char16_t* Word : Words) TRY(Verbatim.AddPositional(Word));
    return Verbatim;
  }

  StringView Problem;
  auto Package =
      ParseParameterVector(Command.Options, Words, Command.Parsing == PARSING::OptionsAndNegativeNumbers, Problem);
  if (Package.Status() == EFI_VOLUME_CORRUPTED) return Refuse(Set.UnknownFlag, Problem);
  return Package;
}

Result<SHELL_STATUS> ParseAndHandle(const COMMAND& Command, const COMMAND_SET& Set) {
  if (Command.Precondition) TRY(Command.Precondition());
  auto Arguments = TRY(ParseCommandParameters(Command, Set));
  if (Arguments.IsOptionPresent(u"-b")) ShellProtocol->EnablePageBreak();
  if (Arguments.Operands().size() < Command.MinOperands) return Refuse(Set.TooFewArguments);
  if (Arguments.Operands().size() > Command.MaxOperands) return Refuse(Set.TooManyArguments);
  return Command.Handler(Arguments);
}

}  // namespace

SHELL_STATUS RunCommand(const COMMAND& Command, const COMMAND_SET& Set) {
  RUNNING_COMMAND This{Command.Name};
  RUNNING_COMMAND* Outer = std::exchange(Running, &This);
  if (!Outer) TakeLostOutputStatus();  // what was lost before is not this command's
  auto Outcome = ParseAndHandle(Command, Set);
  Running = Outer;
  // Asking took the signal, and the script or the command around this one has to stop too.
  if (This.SawBreak) BootServices->SignalEvent(ShellProtocol->ExecutionBreak);

  SHELL_STATUS Status = Outcome ? *Outcome : ToShellStatus(Outcome.error());
  return Status == SHELL_SUCCESS && !Outer ? ToShellStatus(TakeLostOutputStatus()) : Status;
}

StringView RunningCommandName() { return Running ? Running->Name : StringView{}; }

bool IsExecutionBreakRequested() {
  bool Signalled = ShellProtocol && BootServices->CheckEvent(ShellProtocol->ExecutionBreak) == EFI_SUCCESS;
  if (!Running) return Signalled;
  Running->SawBreak |= Signalled;
  return Running->SawBreak;
}
