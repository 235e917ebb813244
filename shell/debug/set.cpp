// The table of the set's commands.
#include "shell/debug/set.h"

extern const COMMAND SetsizeCommand;
extern const COMMAND CompCommand;
extern const COMMAND ModeCommand;
extern const COMMAND MemmapCommand;
extern const COMMAND EficompressCommand;
extern const COMMAND EfidecompressCommand;
extern const COMMAND DmemCommand;
extern const COMMAND LoadpciromCommand;
extern const COMMAND MmCommand;
extern const COMMAND SetvarCommand;
extern const COMMAND SermodeCommand;
extern const COMMAND PciCommand;
extern const COMMAND SmbiosviewCommand;
extern const COMMAND DmpstoreCommand;
extern const COMMAND DblkCommand;
extern const COMMAND EditCommand;
extern const COMMAND HexeditCommand;

namespace {

constexpr std::initializer_list<const COMMAND*> Commands = {
    &SetsizeCommand,    &CompCommand,       &ModeCommand, &MemmapCommand, &EficompressCommand, &EfidecompressCommand,
    &DmemCommand,       &LoadpciromCommand, &MmCommand,   &SetvarCommand, &SermodeCommand,     &PciCommand,
    &SmbiosviewCommand, &DmpstoreCommand,   &DblkCommand, &EditCommand,   &HexeditCommand,
};

constexpr COMMAND_ALIAS Aliases[] = {{u"mem", u"dmem"}};

}  // namespace

constinit const COMMAND_SET DebugSet{
    .PackageListGuid = "25F200AA-D3CB-470A-BF51-E7D162D22E6F"_guid,
    .Messages = &Text::Messages,
    .ManFileName = u"Debug1Commands",
    .Commands = Commands,
    .Aliases = Aliases,
    .UnknownFlag = Text::UnknownFlag,
    .TooFewArguments = Text::TooFewArguments,
    .TooManyArguments = Text::TooManyArguments,
};
