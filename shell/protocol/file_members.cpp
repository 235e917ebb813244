// The shell protocol's members that open a file, and those that act on an open one.
#include "shell/protocol/file_members.h"

#include "shell/lib/environment.h"
#include "shell/lib/files/files.h"
#include "shell/lib/files/mappings.h"
#include "shell/lib/text/collation.h"
#include "shell/state.h"
#include "shell/streams/console_files.h"
#include "shell/streams/variable_file.h"

namespace {

constexpr StringView VariablePrefix = u">v";

Result<ShellFile> OpenVariable(StringView Name, uint64_t Mode) {
  if ((Mode & EFI_FILE_MODE_WRITE) && !TRY(IsShellVariableVolatile(Name))) return EFI_INVALID_PARAMETER;
  return CreateVariableFile(Name);
}

Result<ShellFile> OpenVariableOrPath(StringView Name, uint64_t Mode, uint64_t Attributes) {
  if (Name.starts_with(VariablePrefix)) return OpenVariable(Name.substr(VariablePrefix.size()), Mode);
  return OpenFileAlongDevicePath(TRY(ToDevicePath(Name)), Mode, Attributes);
}

Result<ShellFile> OpenAnyName(StringView Name, uint64_t Mode) {
  if (Name == u">i") {
    if (Mode & EFI_FILE_MODE_WRITE) return EFI_INVALID_PARAMETER;
    return ShellFile{ShellState.OwnParameters.StdIn};
  }
  if (Name == u">o" || Name == u">e") {
    if (Mode & EFI_FILE_MODE_READ) return EFI_INVALID_PARAMETER;
    return ShellFile{Name == u">o" ? StdOutConsoleFile : StdErrConsoleFile};
  }
  if (IsSameTextIgnoringCase(Name, u"NUL") || IsSameTextIgnoringCase(Name, u"NULL")) return ShellFile{NullDeviceFile};
  return OpenVariableOrPath(Name, Mode, 0);
}

EFI_STATUS HandOut(Result<ShellFile> Opened, SHELL_FILE_HANDLE* Handle) {
  *Handle = Opened ? Opened->Release() : nullptr;
  return Opened.Status();
}

}  // namespace

namespace Member {

EFI_STATUS OpenFileByName(const char16_t* Name, SHELL_FILE_HANDLE* Handle, uint64_t Mode) {
  return Name && Handle ? HandOut(OpenAnyName(Name, Mode), Handle) : EFI_INVALID_PARAMETER;
}

EFI_STATUS CreateFile(const char16_t* Name, uint64_t Attributes, SHELL_FILE_HANDLE* Handle) {
  return Name && Handle ? HandOut(OpenVariableOrPath(Name, OpenToCreate, Attributes), Handle) : EFI_INVALID_PARAMETER;
}

EFI_STATUS DeleteFileByName(const char16_t* Name) {
  SHELL_FILE_HANDLE Handle = nullptr;
  TRY(CreateFile(Name, 0, &Handle));
  return DeleteFile(Handle);
}

EFI_STATUS OpenRoot(const EFI_DEVICE_PATH_PROTOCOL* Path, SHELL_FILE_HANDLE* Handle) {
  if (!Path || !Handle) return EFI_INVALID_PARAMETER;
  auto Volume = LocateDevice(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::Guid, TRY(DevicePathView::From(Path)));
  return Volume ? OpenRootByHandle(Volume->Handle, Handle) : EFI_NOT_FOUND;
}

EFI_STATUS OpenRootByHandle(EFI_HANDLE Volume, SHELL_FILE_HANDLE* Handle) {
  return Handle ? HandOut(OpenVolumeRoot(Volume), Handle) : EFI_INVALID_PARAMETER;
}

EFI_STATUS CloseFile(SHELL_FILE_HANDLE Handle) {
  return Handle ? ShellFile{Handle}.Close().Status() : EFI_INVALID_PARAMETER;
}

EFI_STATUS DeleteFile(SHELL_FILE_HANDLE Handle) {
  ForgetOpenFilePath(Handle);
  return Handle ? Handle->Delete(Handle) : EFI_INVALID_PARAMETER;
}

EFI_STATUS ReadFile(SHELL_FILE_HANDLE Handle, size_t* Size, void* Buffer) {
  return Handle ? Handle->Read(Handle, Size, Buffer) : EFI_INVALID_PARAMETER;
}

EFI_STATUS WriteFile(SHELL_FILE_HANDLE Handle, size_t* Size, const void* Buffer) {
  return Handle ? Handle->Write(Handle, Size, Buffer) : EFI_INVALID_PARAMETER;
}

EFI_STATUS FlushFile(SHELL_FILE_HANDLE Handle) { return Handle ? Handle->Flush(Handle) : EFI_INVALID_PARAMETER; }

EFI_STATUS GetFilePosition(SHELL_FILE_HANDLE Handle, uint64_t* Position) {
  return Handle && Position ? Handle->GetPosition(Handle, Position) : EFI_INVALID_PARAMETER;
}

EFI_STATUS SetFilePosition(SHELL_FILE_HANDLE Handle, uint64_t Position) {
  return Handle ? Handle->SetPosition(Handle, Position) : EFI_INVALID_PARAMETER;
}

EFI_FILE_INFO* GetFileInfo(SHELL_FILE_HANDLE Handle) {
  return Handle ? OrEmpty(BorrowedFile{Handle}.Info()).Release() : nullptr;
}

EFI_STATUS SetFileInfo(SHELL_FILE_HANDLE Handle, const EFI_FILE_INFO* Info) {
  return Handle && Info ? Handle->SetInfo(Handle, &EFI_FILE_INFO::Guid, Info->Size, Info) : EFI_INVALID_PARAMETER;
}

EFI_STATUS GetFileSize(SHELL_FILE_HANDLE Handle, uint64_t* Size) {
  if (!Handle || !Size) return EFI_INVALID_PARAMETER;
  *Size = TRY(QueryOpenFileSize(BorrowedFile{Handle}));
  return EFI_SUCCESS;
}

}  // namespace Member
