// The table of the set's commands.
#include "shell/commands/scripting/set.h"

extern const COMMAND ExitCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {&ExitCommand};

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
