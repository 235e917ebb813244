// The shell protocol's members for files and lists of files.
#pragma once

#include "platform/uefi/shell.h"

namespace Member {

EFI_STATUS OpenFileByName(const char16_t* Name, SHELL_FILE_HANDLE* Handle, uint64_t Mode);
EFI_STATUS CreateFile(const char16_t* Name, uint64_t Attributes, SHELL_FILE_HANDLE* Handle);
EFI_STATUS DeleteFileByName(const char16_t* Name);
EFI_STATUS OpenRoot(const EFI_DEVICE_PATH_PROTOCOL* Path, SHELL_FILE_HANDLE* Handle);
EFI_STATUS OpenRootByHandle(EFI_HANDLE Volume, SHELL_FILE_HANDLE* Handle);

EFI_STATUS CloseFile(SHELL_FILE_HANDLE Handle);
EFI_STATUS DeleteFile(SHELL_FILE_HANDLE Handle);
EFI_STATUS ReadFile(SHELL_FILE_HANDLE Handle, size_t* Size, void* Buffer);
EFI_STATUS WriteFile(SHELL_FILE_HANDLE Handle, size_t* Size, const void* Buffer);
EFI_STATUS FlushFile(SHELL_FILE_HANDLE Handle);
EFI_STATUS GetFilePosition(SHELL_FILE_HANDLE Handle, uint64_t* Position);
EFI_STATUS SetFilePosition(SHELL_FILE_HANDLE Handle, uint64_t Position);
EFI_FILE_INFO* GetFileInfo(SHELL_FILE_HANDLE Handle);
EFI_STATUS SetFileInfo(SHELL_FILE_HANDLE Handle, const EFI_FILE_INFO* Info);
EFI_STATUS GetFileSize(SHELL_FILE_HANDLE Handle, uint64_t* Size);

EFI_STATUS FindFiles(const char16_t* Pattern, EFI_SHELL_FILE_INFO** List);
EFI_STATUS FindFilesInDir(SHELL_FILE_HANDLE Directory, EFI_SHELL_FILE_INFO** List);
EFI_STATUS OpenFileList(char16_t* Pattern, uint64_t Mode, EFI_SHELL_FILE_INFO** List);
EFI_STATUS FreeFileList(EFI_SHELL_FILE_INFO** List);
EFI_STATUS RemoveDupInFileList(EFI_SHELL_FILE_INFO** List);

}  // namespace Member
