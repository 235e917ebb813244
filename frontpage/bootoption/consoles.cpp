// Connecting the devices of the console variables, and binding the system table to them.
#include "frontpage/bootoption/consoles.h"

#include "frontpage/bootoption/connect.h"
#include "frontpage/bootoption/path_instances.h"
#include "frontpage/bootoption/performance.h"
#include "platform/base/protocol.h"
#include "platform/base/variable.h"
#include "platform/uefi/console.h"

namespace {

// Where the nodes for one of a video controller's displays begin.
std::optional<DeviceNode> FindDisplayNode(DevicePathView Path) {
  for (DeviceNode Node : Path) {
    DeviceNode Address = Node.Is<CONTROLLER_DEVICE_PATH>() ? *Path.After(Node).begin() : Node;
    if (Address.Is<ACPI_ADR_DEVICE_PATH>()) return Node;
  }
  return std::nullopt;
}

Result<> ConnectConsoleInstance(DevicePathView Path) {
  if (IsUsbShortForm(*Path.begin())) return ConnectUsbControllersForPath(Path);
  auto Display = FindDisplayNode(Path);
  if (!Display) return ConnectAlongDevicePath(Path).Status();
  ConnectRecursively(TRY(ConnectAlongDevicePath(TRY(DevicePath::Before(Path, *Display)))));
  return {};
}

Result<> DropConsoleInstance(StringView Variable, DevicePathView Path) {
  auto Instances = TRY(ReadPathInstances(Variable, EFI_GLOBAL_VARIABLE));
  DropMatchingPathInstances(Instances, Path);
  return WriteVariable(Variable, EFI_GLOBAL_VARIABLE, LastingVariable, TRY(EncodePathInstances(Instances)));
}

// Returns whether it changed the system table.
template <class Protocol>
bool BindConsoleFromVariable(StringView Variable, EFI_HANDLE& Handle, Protocol*& Console) {
  if (Handle && Console && OrEmpty(HandleProtocol<Protocol>(Handle)) == Console) return false;
  for (const DevicePath& Instance : OrEmpty(ReadPathInstances(Variable, EFI_GLOBAL_VARIABLE))) {
    auto Device = LocateDevice(Protocol::Guid, Instance);
    auto* Found = Device ? OrEmpty(HandleProtocol<Protocol>(Device->Handle)) : nullptr;
    if (!Found) continue;
    Handle = Device->Handle;
    Console = Found;
    if constexpr (std::is_same_v<Protocol, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL>)
      if (Console->Mode->Mode == -1) Console->SetMode(Console, 0);
    return true;
  }
  return false;
}

}  // namespace

Result<> ConnectConsoleDevices(StringView Variable) {
  auto Instances = ReadPathInstances(Variable, EFI_GLOBAL_VARIABLE);
  if (!Instances || Instances->empty()) return EFI_UNSUPPORTED;
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (const DevicePath& Instance : *Instances) {
    auto Connected = ConnectConsoleInstance(Instance);
    if (Connected) {
      Status = EFI_SUCCESS;
    } else if (Connected.error() != EFI_OUT_OF_RESOURCES) {  // which says nothing about the device
      Ignore(DropConsoleInstance(Variable, Instance));
    }
  }
  return Status;
}

Result<> ConnectConsoleVariables() {
  constexpr std::pair<StringView, const char*> Consoles[] = {
      {ConOutVariable, "ConOutReady"}, {ConInVariable, "ConInReady"}, {ErrOutVariable, "ErrOutReady"}};
  EFI_STATUS Status = EFI_DEVICE_ERROR;
  for (auto [Variable, Milestone] : Consoles) {
    if (ConnectConsoleDevices(Variable)) Status = EFI_SUCCESS;
    StartMeasurement(Milestone, "BDS");
    EndMeasurement(Milestone, "BDS");
  }

  bool Changed = BindConsoleFromVariable(ConInVariable, SystemTable->ConsoleInHandle, SystemTable->ConIn);
  Changed |= BindConsoleFromVariable(ConOutVariable, SystemTable->ConsoleOutHandle, SystemTable->ConOut);
  Changed |= BindConsoleFromVariable(ErrOutVariable, SystemTable->StandardErrorHandle, SystemTable->StdErr);
  if (Changed) UpdateTableHeaderCrc(SystemTable->Hdr);
  return Status;
}
