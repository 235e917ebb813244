// The iSCSI Boot Firmware Table, from which an operating system learns how to log in again.
#pragma once

#include "platform/base/result.h"

// Replaces the table with one for the controllers that now offer a target. Without any, there is no table.
Result<> InstallBootFirmwareTable();
