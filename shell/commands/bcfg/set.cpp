// The table of the set's commands.
#include "shell/commands/bcfg/set.h"

extern const COMMAND BcfgCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {&BcfgCommand};

}  // namespace

constinit const COMMAND_SET BcfgSet{
    .PackageListGuid = "5F5F605D-1583-4A2D-A6B2-EB12DAB4A2B6"_guid,
    .Messages = &Text::Messages,
    .Commands = Commands,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
