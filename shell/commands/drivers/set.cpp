// The table of the set's commands.
#include "shell/commands/drivers/set.h"

extern const COMMAND ConnectCommand;
extern const COMMAND DevicesCommand;
extern const COMMAND OpeninfoCommand;
extern const COMMAND DisconnectCommand;
extern const COMMAND ReconnectCommand;
extern const COMMAND UnloadCommand;
extern const COMMAND DrvdiagCommand;
extern const COMMAND DhCommand;
extern const COMMAND DriversCommand;
extern const COMMAND DevtreeCommand;
extern const COMMAND DrvcfgCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {
    &ConnectCommand, &DevicesCommand, &OpeninfoCommand, &DisconnectCommand, &ReconnectCommand, &UnloadCommand,
    &DrvdiagCommand, &DhCommand,      &DriversCommand,  &DevtreeCommand,    &DrvcfgCommand,
};

}  // namespace

constinit const COMMAND_SET DriverSet{
    .PackageListGuid = "0AF0B742-63EC-45BD-8DB6-71AD7F2FE8E8"_guid,
    .Messages = &Text::Messages,
    .ManFileName = u"Driver1Commands",
    .Commands = Commands,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
