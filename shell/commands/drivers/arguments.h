// What the set's commands read from their lines: handles by their numbers, and a language.
#pragma once

#include <array>

#include "shell/commands/drivers/set.h"

// Null for a word that is no hex number, or whose number names no handle.
Result<EFI_HANDLE> FindHandle(StringView Word);

// The same, but such a word is refused.
Result<EFI_HANDLE> RequireHandle(StringView Word);

// The first three operands, each through a reader such as the two above; null for those that are not there.
Result<std::array<EFI_HANDLE, 3>> ReadHandles(const ParameterPackage& Arguments,
                                              Result<EFI_HANDLE> (*Reader)(StringView Word));

// None for an option that is absent. One that came without its value is refused.
Result<std::optional<StringView>> ReadOptionValue(const ParameterPackage& Arguments, StringView Option);

// The value of "-l".
Result<AsciiString> ReadLanguage(const ParameterPackage& Arguments, AsciiView Default = {});

// How the set's commands end after a call of the firmware's: most errors are SHELL_NOT_FOUND.
SHELL_STATUS SummarizeStatus(EFI_STATUS Status);
