// The commands and aliases that are built into the Shell, and the commands that drivers add. Names ignore case.
#pragma once

#include "shell/lib/command.h"

// "Interactive" (UEFI Shell 2.2, 3.1).
inline constexpr uint32_t ShellSupportLevel = 3;

struct REGISTERED_COMMAND {
  const COMMAND* Command;
  const COMMAND_SET* Set;
};

// A level above the Shell's is EFI_UNSUPPORTED; a name that is taken, also by a driver's command, EFI_ALREADY_STARTED.
Result<> RegisterInternalCommand(const COMMAND& Command, const COMMAND_SET& Set, StringView Profile);
Result<> AddBuiltInAlias(const COMMAND_ALIAS& Alias);
void ReleaseCommandRegistry();

// Both in the order of their names.
std::span<const REGISTERED_COMMAND> GetCommandList();
std::span<const COMMAND_ALIAS> GetBuiltInAliases();

// The profiles of the registered commands, as in ";Driver1;Debug1;"; no text where there are none.
StringView GetProfileList();

// Null where there is no such command.
const REGISTERED_COMMAND* FindInternalCommand(StringView Name);
EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* LookUpDynamicCommand(StringView Name);

Result<Vector<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*>> ListDynamicCommands();

inline bool IsCommandRegistered(StringView Name) { return FindInternalCommand(Name) || LookUpDynamicCommand(Name); }

// Whether the name is a built-in alias, or the text that one stands for.
bool MatchRegisteredAlias(StringView Name);
