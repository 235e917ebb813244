// The Shell's environment variables and aliases. Both live in the UEFI variable store, where other Shells see them
// and the non-volatile ones outlast a reset; a list in memory answers for the environment variables.
#pragma once

#include "platform/base/string.h"

inline constexpr EFI_GUID SHELL_ENV_NAMESPACE_GUID = "158DEF5A-F656-419C-B027-7A3192C079D2"_guid;
inline constexpr EFI_GUID SHELL_ALIAS_NAMESPACE_GUID = "0053D9D6-2659-4599-A26B-EF4536E631A9"_guid;

struct ENVIRONMENT_ENTRY {
  String Name;  // case-sensitive
  String Value;
  uint32_t Attributes = 0;

  bool IsVolatile() const;
};

using VariableSnapshot = Vector<ENVIRONMENT_ENTRY>;

// The list, in the order in which the variables were first set. Any change of a variable may move its entries.
const VariableSnapshot& GetEnvironmentList();

// The list's entry, or null. A variable that only the store has makes the list be read anew.
const ENVIRONMENT_ENTRY* FindShellVariable(StringView Name);

// Past the list, from the store.
Result<ENVIRONMENT_ENTRY> ReadStoredShellVariable(StringView Name);

// A variable that does not exist counts as volatile.
Result<bool> IsShellVariableVolatile(StringView Name);

// Sets any variable, also those that SetEnv refuses; an empty value deletes it. On failure the old value stays.
Result<> StoreShellVariable(StringView Name, StringView Value, bool Volatile);

// Fills the list from the store, and frees it.
Result<> LoadEnvironmentList();
void ReleaseEnvironmentList();

// For running something under another environment: capture, replace, run, restore.
Result<VariableSnapshot> CaptureShellVariables();
Result<> RestoreShellVariables(VariableSnapshot Saved);
// Takes texts of the form "name=value", ended by null. A text of another form is refused, and nothing changes.
Result<> ReplaceShellEnvironment(const char16_t* const* Environment);

// The names of aliases ignore the case of A to Z.
Result<String> ReadAliasVariable(StringView Alias, bool* Volatile = nullptr);
Result<Vector<String>> ListAliasVariables();
Result<> StoreAliasVariable(StringView Command, StringView Alias, bool Volatile);
Result<> DeleteAliasVariable(StringView Alias);
