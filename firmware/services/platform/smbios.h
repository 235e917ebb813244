// The SMBIOS protocol, as a read-only view of the table that the firmware published.
#pragma once

#include "platform/base/result.h"

// Does nothing on a machine that has the protocol, or has no table.
Result<> InstallSmbiosProtocol();

// If the table names no memory, the protocol shows one more record, made from the memory map.
Result<> AddSmbiosMemoryRecord();
