// Finds the device path that an option is to have.
#include "platform/base/protocol.h"
#include "shell/commands/bcfg/operation.h"
#include "shell/lib/devices/handles.h"
#include "shell/lib/devices/loaded_image.h"
#include "shell/lib/files/file_list.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/tolerate.h"

namespace {

constexpr StringView HandleArgument = u"Handle Number";

Result<DevicePath> PathOfFile(StringView Pattern) {
  auto Files = TRY(Tolerate(OpenFilesMatchingPattern(Pattern, OpenToRead)));
  if (Files.empty()) return Refuse(Text::CannotOpenFile, Pattern);
  if (Files.size() > 1) return Refuse(Text::SeveralFiles, Pattern);
  if (Failed(Files[0].Status)) return Refuse(Text::FileDidNotOpen, Pattern);
  auto Path = ToDevicePath(Files[0].FullName);
  if (!Path) return Fail(SHELL_UNSUPPORTED, Text::FileWithoutPath, Files[0].FullName);
  return Path;
}

// The short form, which finds the partition on whichever disk it is (UEFI 2.10, 3.1.2).
Result<DevicePath> FromPartitionOn(DevicePathView Path) {
  for (DeviceNode Node : Path)
    if (Node.Is<HARDDRIVE_DEVICE_PATH>()) return DevicePath::From(Path.StartingAt(Node));
  return EFI_INVALID_PARAMETER;
}

struct NAMED_HANDLE {
  EFI_HANDLE Handle;
  bool IsController;  // it has a driver, and perhaps children, or it has a parent
  Result<DevicePathView> Path;

  bool IsImage() const { return !IsController && !Path; }
};

Result<NAMED_HANDLE> Examine(uint64_t Index) {
  if (Index == 0) return EFI_INVALID_PARAMETER;
  EFI_HANDLE Handle = TRY(Tolerate(GetHandleByIndex(Index)));
  if (!Handle) return Refuse(Text::InvalidArgument, HandleArgument);
  auto Drivers = TRY(SelectRelatedHandles(nullptr, Handle, Relation::DriverBinding | Relation::DeviceDriver));
  auto Parents = TRY(SelectRelatedHandles(nullptr, Handle, Relation::Parent));
  return NAMED_HANDLE{Handle, !Drivers.empty() || !Parents.empty(), DevicePathOf(Handle)};
}

Result<DevicePath> PathOfImage(EFI_HANDLE Image) {
  auto Path = TRY(Tolerate(BuildLoadedImageDevicePath(Image)));
  if (Path.empty()) return Refuse(Text::InvalidArgument, HandleArgument);
  return Path;
}

Result<DevicePath> PathOfHandleToAdd(const BCFG_OPERATION& Operation) {
  auto Named = TRY(Examine(Operation.HandleIndex));
  if (!Operation.IsForBoot())
    return Named.IsImage() ? PathOfImage(Named.Handle) : Refuse(Text::InvalidArgument, HandleArgument);
  if (!Named.IsController || !Named.Path) return Refuse(Text::HandleWithoutPath, Operation.HandleIndex);
  return DevicePath::From(*Named.Path);
}

Result<DevicePath> PathOfHandleToModify(const BCFG_OPERATION& Operation) {
  auto Named = TRY(Examine(Operation.HandleIndex));
  if (!Operation.IsForBoot()) {
    if (Named.IsImage()) return PathOfImage(Named.Handle);
    return Fail(SHELL_NOT_FOUND, Text::InvalidArgument, u"Handle should point to driver image.");
  }
  if (Named.IsImage()) return Fail(SHELL_NOT_FOUND, Text::InvalidArgument, u"Handle should point to controller.");
  if (!Named.Path) return Refuse(Text::HandleWithoutPath, Operation.HandleIndex);
  return DevicePath::From(*Named.Path);
}

}  // namespace

Result<DevicePath> ResolveOptionPath(const BCFG_OPERATION& Operation) {
  switch (Operation.Type) {
    case BCFG_TYPE::AddH: return PathOfHandleToAdd(Operation);
    case BCFG_TYPE::ModH: return PathOfHandleToModify(Operation);
    case BCFG_TYPE::AddP:
    case BCFG_TYPE::ModP: return FromPartitionOn(TRY(PathOfFile(Operation.FileName)));
    default: return PathOfFile(Operation.FileName);
  }
}
