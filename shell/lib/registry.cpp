// The sorted lists of built-in commands and aliases, and the search for dynamic commands.
#include "shell/lib/registry.h"

#include <algorithm>

#include "platform/base/protocol.h"
#include "shell/lib/text/collation.h"

namespace {

constinit Vector<REGISTERED_COMMAND> CommandList;
constinit Vector<COMMAND_ALIAS> AliasList;
constinit String ProfileList;

StringView NameOf(const REGISTERED_COMMAND& Entry) { return Entry.Command->Name; }
StringView NameOf(const COMMAND_ALIAS& Entry) { return Entry.Alias; }

// The index of the first entry that does not sort before the name.
size_t PlaceIn(const auto& List, StringView Name) {
  auto SortsBefore = [Name](const auto& Entry) { return CompareStringsIgnoringCase(NameOf(Entry), Name) < 0; };
  return std::partition_point(List.begin(), List.end(), SortsBefore) - List.begin();
}

Result<> AddProfile(StringView Profile) {
  if (ProfileList.View().contains(Profile)) return {};
  ProfileList = TRY(Concatenate({ProfileList.empty() ? u";" : ProfileList.View(), Profile, u";"}));
  return {};
}

}  // namespace

Result<> RegisterInternalCommand(const COMMAND& Command, const COMMAND_SET& Set, StringView Profile) {
  if (Set.MinimumSupportLevel > ShellSupportLevel) return EFI_UNSUPPORTED;
  if (IsCommandRegistered(Command.Name)) return EFI_ALREADY_STARTED;
  TRY(CommandList.Insert(PlaceIn(CommandList, Command.Name), {&Command, &Set}));
  return AddProfile(Profile);
}

Result<> AddBuiltInAlias(const COMMAND_ALIAS& Alias) {
  return AliasList.Insert(PlaceIn(AliasList, Alias.Alias), Alias);
}

void ReleaseCommandRegistry() {
  CommandList = {};
  AliasList = {};
  ProfileList = {};
}

std::span<const REGISTERED_COMMAND> GetCommandList() { return CommandList; }
std::span<const COMMAND_ALIAS> GetBuiltInAliases() { return AliasList; }
StringView GetProfileList() { return ProfileList; }

const REGISTERED_COMMAND* FindInternalCommand(StringView Name) {
  size_t Place = PlaceIn(CommandList, Name);
  bool Found = Place < CommandList.size() && IsSameTextIgnoringCase(NameOf(CommandList[Place]), Name);
  return Found ? &CommandList[Place] : nullptr;
}

Result<Vector<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*>> ListDynamicCommands() {
  Vector<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL*> Commands;
  auto Handles = TRY(HandlesWith(EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL::Guid));
  for (EFI_HANDLE Handle : Handles) {
    auto* Command = OrEmpty(HandleProtocol<EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL>(Handle));
    if (Command && Command->CommandName) TRY(Commands.Append(Command));
  }
  return Commands;
}

EFI_SHELL_DYNAMIC_COMMAND_PROTOCOL* LookUpDynamicCommand(StringView Name) {
  for (auto* Command : OrEmpty(ListDynamicCommands()))
    if (IsSameTextIgnoringCase(Command->CommandName, Name)) return Command;
  return nullptr;
}

bool MatchRegisteredAlias(StringView Name) {
  return AliasList.FindIf([Name](const COMMAND_ALIAS& Entry) {
    return IsSameTextIgnoringCase(Entry.Alias, Name) || IsSameTextIgnoringCase(Entry.CommandText, Name);
  });
}
