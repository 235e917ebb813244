// The protocols and other GUIDs that the Shell knows by name.
#pragma once

#include "shell/lib/protocols/protocol_names.h"

// Where two rows share a GUID or a name, the earlier one answers.
std::span<const PROTOCOL_NAME_ROW> BuiltInProtocolNames();
