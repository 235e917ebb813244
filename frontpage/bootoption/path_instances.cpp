// Between a variable and its instances.
#include "frontpage/bootoption/path_instances.h"

#include "platform/base/variable.h"

Result<PathInstances> ReadPathInstances(StringView Name, const EFI_GUID& Vendor) {
  auto Data = TRY(ReadVariable(Name, Vendor));
  auto Instances = TRY(SplitInstances(TRY(DevicePathView::Parse(Data))));
  Instances.EraseIf([](const DevicePath& Instance) { return Instance.empty(); });  // it would match every path
  return Instances;
}

Result<Bytes> EncodePathInstances(const PathInstances& Instances) {
  DevicePath Joined;
  for (const DevicePath& Instance : Instances) TRY(Joined.AppendInstance(Instance));
  return Bytes::From(Joined.empty() ? ByteView{} : Joined.Whole());
}

void DropMatchingPathInstances(PathInstances& Instances, DevicePathView Path) {
  Instances.EraseIf([&](DevicePathView Instance) { return Instance.StartsWith(Path) || Path.StartsWith(Instance); });
}
