// Checks what another image asks of variables and aliases, and lends it the answers.
#include "shell/protocol/environment_members.h"

#include "shell/lib/deferred_free.h"
#include "shell/lib/environment.h"
#include "shell/lib/registry.h"
#include "shell/lib/text/collation.h"
#include "shell/state.h"

namespace {

constexpr StringView ShellOnlyVariables[] = {
    u"cwd", u"lasterror", u"profiles", u"uefishellsupport", u"uefishellversion", u"uefiversion",
};

bool IsShellOnlyVariable(StringView Name) {
  for (StringView Reserved : ShellOnlyVariables)
    if (IsSameTextIgnoringCase(Name, Reserved)) return true;
  return !ShellState.StartOptions.OptNoNest && IsSameTextIgnoringCase(Name, u"nonesting");
}

// Each with its terminator; the string's own ends the list.
Result<String> JoinVariableNames() {
  String Names;
  for (const auto& Entry : GetEnvironmentList()) TRY(Names.Append({Entry.Name.CStr(), Entry.Name.size() + 1}));
  return Names;
}

Result<String> JoinAliasNames() {
  String Names;
  for (const String& Name : TRY(ListAliasVariables())) TRY(AppendFormat(Names, "%s;", Name));
  return Names;
}

}  // namespace

namespace Member {

const char16_t* GetEnv(const char16_t* Name) { return GetEnvEx(Name, nullptr); }

const char16_t* GetEnvEx(const char16_t* Name, uint32_t* Attributes) {
  if (!Name) return AddToDeferredFreeList(JoinVariableNames());
  auto* Entry = FindShellVariable(Name);
  if (!Entry) return nullptr;
  if (Attributes) *Attributes = Entry->Attributes;
  return AddToDeferredFreeList(String::From(Entry->Value));
}

EFI_STATUS SetEnv(const char16_t* Name, const char16_t* Value, bool Volatile) {
  if (ViewOf(Name).empty() || IsShellOnlyVariable(Name)) return EFI_INVALID_PARAMETER;
  return StoreShellVariable(Name, ViewOf(Value), Volatile).Status();
}

const char16_t* GetAlias(const char16_t* Alias, bool* Volatile) {
  return AddToDeferredFreeList(Alias ? ReadAliasVariable(Alias, Volatile) : JoinAliasNames());
}

// Without an alias, Command is the name of the alias to delete.
EFI_STATUS SetAlias(const char16_t* Command, const char16_t* Alias, bool Replace, bool Volatile) {
  if (MatchRegisteredAlias(ViewOf(Alias ? Alias : Command))) return EFI_ACCESS_DENIED;
  if (ViewOf(Command).empty()) return EFI_INVALID_PARAMETER;
  if (!Replace && ReadAliasVariable(Command)) return EFI_ACCESS_DENIED;
  return (Alias ? StoreAliasVariable(Command, Alias, Volatile) : DeleteAliasVariable(Command)).Status();
}

}  // namespace Member
