// The set whose one command is bcfg, which edits the boot and driver options.
#pragma once

#include "shell/bcfg_text.h"
#include "shell/lib/command.h"

namespace Text = BcfgText;

extern const COMMAND_SET BcfgSet;
