// Finds a command's manual page, and cuts the wanted sections out of it.
#pragma once

#include "platform/uefi/types.h"

namespace Member {

// Sections is a list with commas between the names, or null for all of them.
EFI_STATUS GetHelpText(const char16_t* Command, const char16_t* Sections, char16_t** HelpText);

}  // namespace Member
