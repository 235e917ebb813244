// Registers the command sets, in the order in which "profiles" lists them.
#include "shell/command_sets.h"

#include "platform/base/firmware.h"
#include "shell/lib/registry.h"

extern const COMMAND_SET BasicSet, ScriptingSet, InteractiveSet, DriverSet, DebugSet, BcfgSet, NetworkSet;

namespace {

constexpr size_t SetCount = 7;

constinit RegisteredMessages Packages[SetCount];
constinit size_t PackageCount = 0;

// Says whether the firmware took the set's messages.
Result<bool> RegisterCommandSet(const COMMAND_SET& Set, StringView Profile = {}) {
  auto Package = RegisteredMessages::Register(*Set.Messages, Set.PackageListGuid, ThisImage);
  if (!Package && Package.Status() != EFI_OUT_OF_RESOURCES) return false;
  Packages[PackageCount] = TRY(std::move(Package));
  ++PackageCount;
  // A driver's command of the same name takes a built-in one's place.
  for (const COMMAND* Command : Set.Commands)
    if (RegisterInternalCommand(*Command, Set, Profile).Status() == EFI_OUT_OF_RESOURCES) return EFI_OUT_OF_RESOURCES;
  for (const COMMAND_ALIAS& Alias : Set.Aliases) TRY(AddBuiltInAlias(Alias));
  return true;
}

}  // namespace

Result<> RegisterCommandSets() {
  for (const COMMAND_SET* Set : {&BasicSet, &ScriptingSet, &InteractiveSet}) TRY(RegisterCommandSet(*Set));
  TRY(RegisterCommandSet(DriverSet, u"Driver1"));
  // bcfg belongs to two profiles, and is listed under the first that there is.
  bool InDebugProfile = TRY(RegisterCommandSet(DebugSet, u"Debug1")) && TRY(RegisterCommandSet(BcfgSet, u"Debug1"));
  if (!InDebugProfile) TRY(RegisterCommandSet(BcfgSet, u"Install1"));
  return RegisterCommandSet(NetworkSet, u"network1").Status();
}

void ReleaseCommandSets() {
  while (PackageCount > 0) Packages[--PackageCount] = {};
  ReleaseCommandRegistry();
}
