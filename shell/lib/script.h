// The running script as the commands that steer it see it, the echo switch, and the request to leave a script or
// the Shell.
#pragma once

#include "platform/base/string.h"

// The progress of one for loop: through a range, or, when Step is 0, through a set.
struct FOR_LOOP_STATE {
  String VariableName;
  int64_t Current = 0;  // the value for the next pass
  int64_t End = 0;
  int64_t Step = 0;
  Vector<String> Items;
  size_t NextItem = 0;
  bool DropVariableAtEnd = false;  // the variable did not exist before the loop
};

// A line that is neither empty nor begins with '#'.
struct SCRIPT_LINE {
  size_t LineNumber = 0;  // in the file, from 1
  String Text;
  Owned<FOR_LOOP_STATE> LoopState;
  bool Restart = false;  // the script came here from above, and not back from the end of a loop
};

struct SCRIPT_VARIABLE {
  String Name;  // with its percent sign
  String Value;
};

struct RUNNING_SCRIPT {
  Vector<String> Argv;  // the script's name as typed, then its arguments with their quotes
  Vector<SCRIPT_LINE> Lines;
  // An index into Lines. When a command changes it, that line runs next; Lines.size() ends the script.
  size_t CurrentLine = 0;
  Vector<SCRIPT_VARIABLE> Variables;
};

// Lets the script go on with the line that follows another.
void ContinueBehindLine(RUNNING_SCRIPT& Script, size_t Line);

// The innermost running script, or null. While a command runs, its CurrentLine is the line of that command.
RUNNING_SCRIPT* GetActiveScript();

// Makes a script the innermost one for as long as it lives.
class ActiveScriptScope {
 public:
  explicit ActiveScriptScope(RUNNING_SCRIPT& Script);
  ActiveScriptScope(const ActiveScriptScope&) = delete;
  ~ActiveScriptScope();

 private:
  RUNNING_SCRIPT* Outer;
};

// The variables of for loops. A name is a percent sign and a letter, whose case counts.
constexpr bool IsScriptVariableName(StringView Text) {
  return Text.size() == 2 && Text[0] == u'%' && ToUpper(Text[1]) != ToLower(Text[1]);
}
Result<> SetScriptVariable(StringView Name, StringView Value, Vector<SCRIPT_VARIABLE>& Variables);
bool IsScriptVariableDefined(StringView Name, const Vector<SCRIPT_VARIABLE>& Variables);
bool RemoveScriptVariable(StringView Name, Vector<SCRIPT_VARIABLE>& Variables);

// Whether each line of a script is shown before it runs.
extern constinit bool EchoOn;

struct EXIT_LATCH {
  bool ExitRequested = false;
  bool ExitScriptOnly = false;
  uint64_t ExitCode = 0;
};

const EXIT_LATCH& GetExitLatch();

// Requests the exit, or withdraws a request that stands. The code is kept in both cases.
void ToggleExitRequest(bool ScriptOnly, uint64_t Code);
