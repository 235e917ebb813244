// The innermost script, its variables, and the exit latch.
#include "shell/lib/script.h"

constinit bool EchoOn = true;

namespace {

constinit RUNNING_SCRIPT* ActiveScript = nullptr;
constinit EXIT_LATCH ExitLatch;

auto IsNamed(StringView Name) {
  return [Name](const SCRIPT_VARIABLE& Variable) { return Variable.Name == Name; };
}

}  // namespace

void ContinueBehindLine(RUNNING_SCRIPT& Script, size_t Line) {
  Script.CurrentLine = Line + 1;
  if (Script.CurrentLine < Script.Lines.size()) Script.Lines[Script.CurrentLine].Restart = true;
}

RUNNING_SCRIPT* GetActiveScript() { return ActiveScript; }

ActiveScriptScope::ActiveScriptScope(RUNNING_SCRIPT& Script) : Outer(std::exchange(ActiveScript, &Script)) {}
ActiveScriptScope::~ActiveScriptScope() { ActiveScript = Outer; }

Result<> SetScriptVariable(StringView Name, StringView Value, Vector<SCRIPT_VARIABLE>& Variables) {
  if (auto* Variable = Variables.FindIf(IsNamed(Name)))
    return Variable->Value.Replace(0, Variable->Value.size(), Value);
  auto OwnName = TRY(String::From(Name));
  auto OwnValue = TRY(String::From(Value));
  return Variables.Append({std::move(OwnName), std::move(OwnValue)});
}

bool IsScriptVariableDefined(StringView Name, const Vector<SCRIPT_VARIABLE>& Variables) {
  return Variables.FindIf(IsNamed(Name)) != nullptr;
}

bool RemoveScriptVariable(StringView Name, Vector<SCRIPT_VARIABLE>& Variables) {
  return Variables.EraseIf(IsNamed(Name)) != 0;
}

const EXIT_LATCH& GetExitLatch() { return ExitLatch; }

void ToggleExitRequest(bool ScriptOnly, uint64_t Code) {
  bool Requested = !ExitLatch.ExitRequested;
  ExitLatch = {.ExitRequested = Requested, .ExitScriptOnly = Requested && ScriptOnly, .ExitCode = Code};
}
