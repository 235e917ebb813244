// The shell protocol's table with its members for mappings, names and the Shell's state, and its installation.
#include "shell/protocol/shell_protocol.h"

#include "platform/base/event.h"
#include "platform/base/protocol.h"
#include "shell/lib/deferred_free.h"
#include "shell/lib/devices/device_name.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/protocols/protocol_names.h"
#include "shell/lib/script.h"
#include "shell/protocol/environment_members.h"
#include "shell/protocol/execute.h"
#include "shell/protocol/file_members.h"
#include "shell/protocol/help_text.h"
#include "shell/state.h"

namespace {

struct REPLACED_SHELL_PROTOCOL {
  EFI_HANDLE Handle;
  EFI_SHELL_PROTOCOL* Interface;
};

constinit Vector<REPLACED_SHELL_PROTOCOL> ReplacedProtocols;
constinit InstalledProtocol OwnInstallation;
constinit Event ExecutionBreak;

// As a pool block that the caller frees, or null.
template <class T>
auto* ReleaseOrNull(Result<T> Value) {
  return Value ? OrEmpty(Value->Release()) : nullptr;
}

const EFI_DEVICE_PATH_PROTOCOL* GetDevicePathFromMap(const char16_t* Name) {
  const DEVICE_MAPPING* Mapping = FindDeviceMapping(ViewOf(Name));
  return Mapping ? Mapping->Device.Raw() : nullptr;
}

const char16_t* GetMapFromDevicePath(const EFI_DEVICE_PATH_PROTOCOL** Path) {
  auto Device = DevicePathView::From(Path ? *Path : nullptr);
  if (!Device || !FindFirstMappingOf(*Device)) return nullptr;
  const char16_t* Names = AddToDeferredFreeList(ListMappingNames(*Device));
  if (Names) *Path = (*Device->end()).Raw();
  return Names;
}

EFI_DEVICE_PATH_PROTOCOL* GetDevicePathFromFilePath(const char16_t* Path) {
  return Path ? ReleaseOrNull(ToDevicePath(Path)) : nullptr;
}

char16_t* GetFilePathFromDevicePath(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  auto Checked = DevicePathView::From(Path);
  return Checked ? ReleaseOrNull(ToShellPath(*Checked)) : nullptr;
}

EFI_STATUS SetMap(const EFI_DEVICE_PATH_PROTOCOL* Path, const char16_t* Name) {
  return StatusOf(Path ? SetMapping(ViewOf(Name), TRY(DevicePathView::From(Path))) : DeleteMapping(ViewOf(Name)));
}

const char16_t* GetCurDir(const char16_t* Name) {
  return AddToDeferredFreeList(Name ? QueryCurrentDirectory(Name) : QueryCurrentDirectory());
}

EFI_STATUS SetCurDir(const char16_t* Name, const char16_t* Directory) {
  if (!Directory) return EFI_INVALID_PARAMETER;
  return StatusOf(Name ? SetCurrentDirectory(Name, Directory) : SetCurrentDirectory(Directory));
}

EFI_STATUS GetDeviceName(EFI_HANDLE Device, EFI_SHELL_DEVICE_NAME_FLAGS Flags, const char* Language, char16_t** Name) {
  if (!Name) return EFI_INVALID_PARAMETER;
  *Name = nullptr;
  *Name = TRY(TRY(QueryDeviceName(Device, Flags, ViewOf(Language))).Release());
  return EFI_SUCCESS;
}

EFI_STATUS RegisterGuidName(const EFI_GUID* Guid, const char16_t* Name) {
  return Guid && Name ? StatusOf(AddProtocolName(*Guid, Name)) : EFI_INVALID_PARAMETER;
}

EFI_STATUS GetGuidName(const EFI_GUID* Guid, const char16_t** Name) {
  if (!Guid || !Name) return EFI_INVALID_PARAMETER;
  auto Text = TRY(GetProtocolDisplayName(*Guid));
  if (Text.empty()) return EFI_NOT_FOUND;
  *Name = AddToDeferredFreeList(std::move(Text));
  return *Name ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS GetGuidFromName(const char16_t* Name, EFI_GUID* Guid) {
  if (!Name || !Guid) return EFI_INVALID_PARAMETER;
  *Guid = TRY(FindProtocolGuidByName(Name));
  return EFI_SUCCESS;
}

EFI_STATUS Reinstall(EFI_HANDLE Handle, EFI_SHELL_PROTOCOL* Old, EFI_SHELL_PROTOCOL* New) {
  return BootServices->ReinstallProtocolInterface(Handle, &EFI_SHELL_PROTOCOL::Guid, Old, New);
}

}  // namespace

constinit EFI_SHELL_PROTOCOL ShellProtocolInstance{
    .Execute = Member::Execute,
    .GetEnv = Member::GetEnv,
    .SetEnv = Member::SetEnv,
    .GetAlias = Member::GetAlias,
    .SetAlias = Member::SetAlias,
    .GetHelpText = Member::GetHelpText,
    .GetDevicePathFromMap = GetDevicePathFromMap,
    .GetMapFromDevicePath = GetMapFromDevicePath,
    .GetDevicePathFromFilePath = GetDevicePathFromFilePath,
    .GetFilePathFromDevicePath = GetFilePathFromDevicePath,
    .SetMap = SetMap,
    .GetCurDir = GetCurDir,
    .SetCurDir = SetCurDir,
    .OpenFileList = Member::OpenFileList,
    .FreeFileList = Member::FreeFileList,
    .RemoveDupInFileList = Member::RemoveDupInFileList,
    .BatchIsActive = [] { return GetActiveScript() != nullptr; },
    .IsRootShell = [] { return ShellState.IsRootInstance; },
    .EnablePageBreak = [] { ShellState.PageBreakOn = true; },
    .DisablePageBreak = [] { ShellState.PageBreakOn = false; },
    .GetPageBreak = [] { return ShellState.PageBreakOn; },
    .GetDeviceName = GetDeviceName,
    .GetFileInfo = Member::GetFileInfo,
    .SetFileInfo = Member::SetFileInfo,
    .OpenFileByName = Member::OpenFileByName,
    .CloseFile = Member::CloseFile,
    .CreateFile = Member::CreateFile,
    .ReadFile = Member::ReadFile,
    .WriteFile = Member::WriteFile,
    .DeleteFile = Member::DeleteFile,
    .DeleteFileByName = Member::DeleteFileByName,
    .GetFilePosition = Member::GetFilePosition,
    .SetFilePosition = Member::SetFilePosition,
    .FlushFile = Member::FlushFile,
    .FindFiles = Member::FindFiles,
    .FindFilesInDir = Member::FindFilesInDir,
    .GetFileSize = Member::GetFileSize,
    .OpenRoot = Member::OpenRoot,
    .OpenRootByHandle = Member::OpenRootByHandle,
    .MajorVersion = 2,
    .MinorVersion = 2,
    .RegisterGuidName = RegisterGuidName,
    .GetGuidName = GetGuidName,
    .GetGuidFromName = GetGuidFromName,
    .GetEnvEx = Member::GetEnvEx,
};

Result<> PublishShellProtocol() {
  Finally Undo{RestoreReplacedShellProtocols};
  ExecutionBreak = TRY(Event::Create());
  ShellProtocolInstance.ExecutionBreak = ExecutionBreak.Get();

  auto Carriers = TRY(HandlesWith(EFI_SHELL_PROTOCOL::Guid));
  if (Carriers.empty())
    OwnInstallation = TRY(InstalledProtocol::Install<EFI_SHELL_PROTOCOL>(ThisImage, &ShellProtocolInstance));
  TRY(ReplacedProtocols.Reserve(Carriers.size()));
  for (EFI_HANDLE Handle : Carriers) {
    auto* Older = TRY(HandleProtocol<EFI_SHELL_PROTOCOL>(Handle));
    TRY(Reinstall(Handle, Older, &ShellProtocolInstance));
    TRY(ReplacedProtocols.Append({Handle, Older}));
  }
  Undo.Dismiss();
  return {};
}

void RestoreReplacedShellProtocols() {
  for (auto [Handle, Older] : ReplacedProtocols) Reinstall(Handle, &ShellProtocolInstance, Older);
  ReplacedProtocols = {};
  OwnInstallation = {};
  ShellProtocolInstance.ExecutionBreak = nullptr;
  ExecutionBreak.Close();
}
