// The table of the set's commands.
#include "shell/commands/scripting/set.h"

extern const COMMAND StallCommand;
extern const COMMAND ForCommand;
extern const COMMAND GotoCommand;
extern const COMMAND IfCommand;
extern const COMMAND ShiftCommand;
extern const COMMAND ExitCommand;
extern const COMMAND ElseCommand;
extern const COMMAND EndifCommand;
extern const COMMAND EndforCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {
    &StallCommand, &ForCommand,  &GotoCommand,  &IfCommand,     &ShiftCommand,
    &ExitCommand,  &ElseCommand, &EndifCommand, &EndforCommand,
};

}  // namespace

constinit const COMMAND_SET ScriptingSet{
    .PackageListGuid = "DEC5DAA4-6781-4820-9C63-A7B0E4F1DB31"_guid,
    .Messages = &Text::Messages,
    .MinimumSupportLevel = 1,
    .Commands = Commands,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
