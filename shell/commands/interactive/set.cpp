// The table of the set's commands.
#include "shell/commands/interactive/set.h"

extern const COMMAND TypeCommand;
extern const COMMAND TouchCommand;
extern const COMMAND VerCommand;
extern const COMMAND AliasCommand;
extern const COMMAND ClsCommand;
extern const COMMAND EchoCommand;
extern const COMMAND PauseCommand;
extern const COMMAND GetMtcCommand;
extern const COMMAND HelpCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {
    &TypeCommand, &TouchCommand, &VerCommand,    &AliasCommand, &ClsCommand,
    &EchoCommand, &PauseCommand, &GetMtcCommand, &HelpCommand,
};

constexpr COMMAND_ALIAS Aliases[] = {{u"cat", u"type"}};

}  // namespace

constinit const COMMAND_SET InteractiveSet{
    .PackageListGuid = "4344558D-4EF9-4725-B1E4-3376E8D6974F"_guid,
    .Messages = &Text::Messages,
    .MinimumSupportLevel = 3,
    .Commands = Commands,
    .Aliases = Aliases,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
