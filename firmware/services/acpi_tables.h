// The ACPI table protocol, with root tables that list what is installed through it.
#pragma once

#include "platform/base/result.h"

// Leaves a firmware that has ACPI tables of its own as it is.
Result<> InstallAcpiTables();
