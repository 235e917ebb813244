// Listing the boot devices, and bringing the stored options into line with them.
#include "frontpage/bootoption/enumerate.h"

#include "frontpage/bootoption/boot.h"
#include "frontpage/bootoption/description.h"
#include "platform/base/format.h"
#include "platform/base/protocol.h"
#include "platform/uefi/block.h"
#include "platform/uefi/file.h"
#include "platform/uefi/image.h"

namespace {

// The optional data of an automatic option.
constexpr EFI_GUID AutomaticMarker = "8108AC4E-9F11-4D59-850E-E21A522C59B2"_guid;

template <bool Removable>
bool IsWholeDisk(EFI_HANDLE Handle) {
  auto* Block = OrEmpty(HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(Handle));
  return Block && !Block->Media->LogicalPartition && Block->Media->RemovableMedia == Removable;
}

bool IsNoBlockDevice(EFI_HANDLE Handle) { return !HasProtocol(Handle, EFI_BLOCK_IO_PROTOCOL::Guid); }

bool IsNotFoyer(EFI_HANDLE Handle) { return !IsOwnApplicationPath(OrEmpty(DevicePathOf(Handle))); }

struct DEVICE_GROUP {
  const EFI_GUID& Protocol;
  bool (*Includes)(EFI_HANDLE Handle);
};

// In the order in which new devices join "BootOrder".
constexpr DEVICE_GROUP DeviceGroups[] = {
    {EFI_BLOCK_IO_PROTOCOL::Guid, IsWholeDisk<true>},
    {EFI_BLOCK_IO_PROTOCOL::Guid, IsWholeDisk<false>},
    {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, IsNoBlockDevice},
    {EFI_LOAD_FILE_PROTOCOL::Guid, IsNotFoyer},
};

// The second of a name becomes "name 2", and so on. Going backwards, those before an option still have their own.
Result<> NumberEqualDescriptions(std::span<LOAD_OPTION_ENTRY> Options) {
  for (; !Options.empty(); Options = Options.first(Options.size() - 1)) {
    String& Description = Options.back().Description;
    size_t Count = 0;
    for (const LOAD_OPTION_ENTRY& Option : Options) Count += Option.Description == Description;
    if (Count > 1) Description = TRY(Format("%s %d", Description, Count));
  }
  return {};
}

Result<Vector<LOAD_OPTION_ENTRY>> BuildCandidates() {
  Vector<LOAD_OPTION_ENTRY> Candidates;
  for (const DEVICE_GROUP& Group : DeviceGroups) {
    for (EFI_HANDLE Handle : TRY(HandlesWith(Group.Protocol))) {
      auto Path = DevicePathOf(Handle);
      if (!Path || !Group.Includes(Handle)) continue;
      auto Description = TRY(BuildBootDescription(Handle));
      TRY(Candidates.Append(TRY(InitializeLoadOption(UnassignedOptionNumber, LOAD_OPTION_KIND::Boot, LOAD_OPTION_ACTIVE,
                                                     Description, *Path, BytesOf(AutomaticMarker)))));
    }
  }
  TRY(NumberEqualDescriptions(Candidates));
  return Candidates;
}

}  // namespace

Result<> RefreshBootOptions() {
  auto Candidates = TRY(BuildCandidates());
  auto Stored = TRY(ReadBootOptions());
  for (const LOAD_OPTION_ENTRY& Option : Stored)
    if (IsAutomaticOption(Option) && !LegacyNodeOf(Option) && !FindLoadOptionInArray(Option, Candidates))
      Ignore(DeleteLoadOption(Option.OptionNumber, LOAD_OPTION_KIND::Boot));
  for (LOAD_OPTION_ENTRY& Candidate : Candidates)
    if (!FindLoadOptionInArray(Candidate, Stored)) Ignore(AddLoadOption(Candidate));
  return {};
}

bool IsAutomaticOption(const LOAD_OPTION_ENTRY& Option) {
  return EqualBytes(Option.OptionalData, BytesOf(AutomaticMarker));
}

std::optional<BBS_BBS_DEVICE_PATH> LegacyNodeOf(const LOAD_OPTION_ENTRY& Option) {
  return (*Option.FilePath.begin()).As<BBS_BBS_DEVICE_PATH>();
}
