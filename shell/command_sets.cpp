// Registers the command sets, in the order in which "profiles" lists them.
#include "shell/command_sets.h"

#include "platform/base/firmware.h"
#include "shell/lib/registry.h"

extern const COMMAND_SET BasicSet, ScriptingSet, InteractiveSet, DriverSet, DebugSet, BcfgSet, NetworkSet;

namespace {

constexpr size_t SetCount = 7;

constinit RegisteredMessages Packages[SetCount];
constinit size_t PackageCount = 0;

Result<> RegisterCommandSet(const COMMAND_SET& Set, StringView Profile = {}) {
  Packages[PackageCount] = TRY(RegisteredMessages::Register(*Set.Messages, Set.PackageListGuid, ThisImage));
  ++PackageCount;
  // A driver's command of the same name takes a built-in one's place.
  for (const COMMAND* Command : Set.Commands) Ignore(RegisterInternalCommand(*Command, Set, Profile));
  for (const COMMAND_ALIAS& Alias : Set.Aliases) Ignore(AddBuiltInAlias(Alias));
  return {};
}

}  // namespace

void RegisterCommandSets() {
  for (const COMMAND_SET* Set : {&BasicSet, &ScriptingSet, &InteractiveSet}) Ignore(RegisterCommandSet(*Set));
  Ignore(RegisterCommandSet(DriverSet, u"Driver1"));
  // bcfg belongs to two profiles, and is listed under the first that there is.
  bool InDebugProfile = RegisterCommandSet(DebugSet, u"Debug1") && RegisterCommandSet(BcfgSet, u"Debug1");
  if (!InDebugProfile) Ignore(RegisterCommandSet(BcfgSet, u"Install1"));
  Ignore(RegisterCommandSet(NetworkSet, u"network1"));
}

void ReleaseCommandSets() {
  while (PackageCount > 0) Packages[--PackageCount] = {};
  ReleaseCommandRegistry();
}
