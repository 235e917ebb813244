// The network1 commands: ping and ifconfig. Each of them includes this.
#pragma once

#include "shell/lib/command.h"
#include "shell/network_text.h"

namespace Text = NetworkText;

extern const COMMAND_SET NetworkSet;
