// The table of the set's commands.
#include "shell/commands/network/set.h"

extern const COMMAND PingCommand, IfconfigCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {&PingCommand, &IfconfigCommand};

}  // namespace

constinit const COMMAND_SET NetworkSet{
    .PackageListGuid = "F3D301BB-F4A5-45A8-B0B7-FA999C6237AE"_guid,
    .Messages = &Text::Messages,
    .Commands = Commands,
    .UnknownFlag = Text::InvalidArgument,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
