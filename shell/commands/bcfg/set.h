// The set of bcfg, which edits the boot and driver options. Each of them includes this.
#pragma once

#include "shell/bcfg_text.h"
#include "shell/lib/command.h"

namespace Text = BcfgText;

extern const COMMAND_SET BcfgSet;
