// The table of the set's commands.
#include "shell/commands/basic/set.h"

extern const COMMAND AttribCommand;
extern const COMMAND CdCommand;
extern const COMMAND CpCommand;
extern const COMMAND LoadCommand;
extern const COMMAND MapCommand;
extern const COMMAND MkdirCommand;
extern const COMMAND MvCommand;
extern const COMMAND ParseCommand;
extern const COMMAND ResetCommand;
extern const COMMAND SetCommand;
extern const COMMAND LsCommand;
extern const COMMAND RmCommand;
extern const COMMAND VolCommand;
extern const COMMAND DateCommand;
extern const COMMAND TimeCommand;
extern const COMMAND TimezoneCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {
    &AttribCommand, &CdCommand,  &CpCommand, &LoadCommand, &MapCommand, &MkdirCommand, &MvCommand,   &ParseCommand,
    &ResetCommand,  &SetCommand, &LsCommand, &RmCommand,   &VolCommand, &DateCommand,  &TimeCommand, &TimezoneCommand,
};

constexpr COMMAND_ALIAS Aliases[] = {
    {u"del", u"rm"},     {u"dir", u"ls"}, {u"copy", u"cp"}, {u"md", u"mkdir"},  {u"cd..", u"cd .."},
    {u"cd\\", u"cd \\"}, {u"ren", u"mv"}, {u"move", u"mv"}, {u"mount", u"map"},
};

}  // namespace

constinit const COMMAND_SET BasicSet{
    .PackageListGuid = "F95A7CCC-4C55-4426-A7B4-DC8961950BAE"_guid,
    .Messages = &Text::Messages,
    .MinimumSupportLevel = 2,
    .Commands = Commands,
    .Aliases = Aliases,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
